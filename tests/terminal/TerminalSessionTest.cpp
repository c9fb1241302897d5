// What a terminal window does on its port as an instrument window does, with the same texts: the
// connection bar with the state in words and the device, the message bar, the wait for a device that went
// away and the connect when it comes back (a simulator killed and started again on its link), and the
// close that lets what the line took go out first.
#include "tests/support/QueueControl.h"
#include "tests/support/SimulatorProcess.h"
#include "tests/support/Slowdown.h"
#include "tests/terminal/TerminalFixture.h"

#include <QSettings>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <memory>

namespace {

using namespace std::chrono_literals;
using TerminalSessionTest = vtest::TerminalFixture;

TEST_F(TerminalSessionTest, TheConnectionBarNamesTheStateTheConnectorTheDeviceAndTheSettings)
{
    m_app.Profile().setValue("Ports/COM1", QString::fromStdString(m_pty.SlavePath()));
    CTermView* view = Open([](vtest::TerminalRecords& r) {
        r.comm.m_strConnector = "COM1";
        r.comm.m_nBaudRate = 19200;
    });
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->m_comm.IsOpen()) << Message(view).toStdString();
    EXPECT_EQ(State(view), ConnectionState::Connected);
    EXPECT_TRUE(Bar(view).startsWith(QStringLiteral("connected \u00b7 COM1 \u2192 %1 \u00b7 19200 8N1")
                                         .arg(QString::fromStdString(m_pty.SlavePath()))))
        << Bar(view).toStdString();
    EXPECT_EQ(view->ConnectionPanel().Bar()->objectName(), QStringLiteral("ConnectionBar"));
    // The screen's keys still go to the line.
    QTest::keyClicks(view->Control(), "ok");
    EXPECT_EQ(m_pty.ReadMaster(2), "ok");
    CloseAll();
}

TEST_F(TerminalSessionTest, AKilledSimulatorStartedAgainOnItsLinkIsConnectedAgainWithoutAClick)
{
    const std::string link = (std::filesystem::path(m_drivers.path().toStdString()) / "vt100").string();
    auto start = [&](const char* greeting) {
        auto sim = std::make_unique<vtest::SimulatorProcess>(VANTRIX_CLI_PATH,
            std::vector<std::string> { "--link", link, "--answer", std::string("?=") + greeting });
        EXPECT_TRUE(sim->Ok());
        return sim;
    };
    auto waitFor = [&](CTermView* view, ConnectionState state) {
        return vtest::WaitUntil([&] { return State(view) == state; }, 20s * vtest::kSlowdown);
    };
    auto sim = start("one");
    ASSERT_TRUE(vtest::WriteVt100Driver(m_driverPath.toStdString(), link));
    CTermView* view = OpenTerminal(m_driverPath);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->m_comm.IsOpen()) << Message(view).toStdString();
    QTest::keyClicks(view->Control(), "?");
    ASSERT_TRUE(vtest::WaitUntil([&] { return Row(view, 0) == "one"; })) << Row(view, 0);

    // Killed, not stopped: its link stays behind, leading nowhere, as after a crash.
    sim->Signal(SIGKILL);
    sim->Wait(10s);
    sim.reset();
    ASSERT_TRUE(waitFor(view, ConnectionState::WaitingForDevice)) << Message(view).toStdString();
    EXPECT_TRUE(Message(view).contains(QStringLiteral("went away"))) << Message(view).toStdString();
    EXPECT_FALSE(view->m_comm.IsOpen());

    sim = start("two");
    ASSERT_TRUE(waitFor(view, ConnectionState::Connected)) << Message(view).toStdString();
    EXPECT_TRUE(Message(view).contains(QStringLiteral("Reconnected at "))) << Message(view).toStdString();
    // A link is a name: nothing tells that the device behind it is the same instrument.
    EXPECT_TRUE(Message(view).contains(QStringLiteral("no serial number confirms it is the same instrument")))
        << Message(view).toStdString();
    QTest::keyClicks(view->Control(), "?");
    EXPECT_TRUE(vtest::WaitUntil([&] { return Row(view, 0) == "onetwo"; })) << Row(view, 0);
    CloseAll();
}

// A device that still has bytes to send (the seam's output queue, as a UART reports it): closing the
// window waits for them with "Finishing transmission…" while the window goes on working.
TEST_F(TerminalSessionTest, ClosingTheWindowFinishesTheTransmissionFirst)
{
    // Static: the engine asks it up to the last close, whatever the test's fate.
    static vtest::QueueControl queue;
    CTermView* view = Open();
    ASSERT_NE(view, nullptr);
    view->m_comm.SetPortOpen(FALSE);
    view->m_comm.SetTermiosControl(&queue);
    ASSERT_TRUE(view->Session().Connect()) << Message(view).toStdString();

    // 288 bytes at 9600 baud take 300 ms; meanwhile the event loop runs.
    queue.SetQueue(288, 960);
    QMdiSubWindow* child = m_frame->MdiArea()->currentSubWindow();
    child->close();
    EXPECT_EQ(m_frame->MdiArea()->subWindowList().size(), 1);
    EXPECT_EQ(Message(view), QStringLiteral("Finishing transmission\u2026"));
    EXPECT_TRUE(m_frame->UpdateCommand(cmd::kStopTransmission).enabled);
    bool tickedWhileOpen = false;
    QTimer::singleShot(50, m_frame, [&] { tickedWhileOpen = view->m_comm.IsOpen(); });
    ASSERT_TRUE(vtest::WaitUntil(
        [&] { return m_frame->MdiArea()->subWindowList().isEmpty(); }, 5s * vtest::kSlowdown));
    EXPECT_TRUE(tickedWhileOpen);
}

} // namespace
