// A window whose device goes away waits for the same device and connects again by itself: a simulator
// behind a link that is killed and started again on the same link, and a converter that comes back as
// another ttyUSB number in fake sysfs and /dev trees. Settings/Reconnect=0 and Disconnect end the
// waiting.
#include "session/CConnectionPanel.h"
#include "tests/comm/FakeDeviceTree.h"
#include "tests/support/FileText.h"
#include "tests/support/FrameFixture.h"
#include "tests/support/SimulatorProcess.h"
#include "tests/support/Slowdown.h"

#include <csignal>

namespace {

using namespace std::chrono_literals;

class ReconnectTest : public vtest::FrameFixture {
protected:
    void SetUp() override
    {
        vtest::FrameFixture::SetUp();
        m_link = (Root() / "balance").string();
    }

    // A balance that answers F1 (P CR) with one weighing, behind the link.
    std::unique_ptr<vtest::SimulatorProcess> StartBalance(const char* weight)
    {
        auto sim = std::make_unique<vtest::SimulatorProcess>(VANTRIX_CLI_PATH,
            std::vector<std::string> {
                "--link", m_link, "--answer", std::string("P<CR>=S<SPC><SPC>") + weight + "<SPC>g<CR><LF>" });
        EXPECT_TRUE(sim->Ok());
        return sim;
    }
    static void Kill(std::unique_ptr<vtest::SimulatorProcess>& sim)
    {
        // Killed, not stopped: its link stays behind, leading nowhere, as after a crash.
        sim->Signal(SIGKILL);
        sim->Wait(10s);
        sim.reset();
    }
    static ConnectionState State(CVantrixView* view) { return view->ConnectionPanel().State(); }
    static QString Message(CVantrixView* view) { return view->ConnectionPanel().Messages()->Text(); }
    static bool WaitFor(CVantrixView* view, ConnectionState state)
    {
        return vtest::WaitUntil([&] { return State(view) == state; }, 20s * vtest::kSlowdown);
    }

    std::string m_link;
};

TEST_F(ReconnectTest, AKilledSimulatorStartedAgainOnItsLinkIsConnectedAgainWithoutAClick)
{
    auto sim = StartBalance("1.0");
    ASSERT_TRUE(vtest::WriteBalanceDriver(m_driverPath.toStdString(), m_link));
    CVantrixView* view = ConnectDriver(m_driverPath);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->m_comm.IsOpen()) << Message(view).toStdString();
    m_frame->OnCommand(cmd::kFunctionKeyFirst); // F1 Print
    ASSERT_TRUE(vtest::WaitUntil([&] { return view->DocumentText() == QStringLiteral("1.0\tg\n"); }))
        << view->DocumentText().toStdString();

    for (const char* weight : { "2.0", "3.0" }) {
        Kill(sim);
        ASSERT_TRUE(WaitFor(view, ConnectionState::WaitingForDevice)) << Message(view).toStdString();
        EXPECT_FALSE(view->m_comm.IsOpen());
        EXPECT_TRUE(Message(view).contains(QStringLiteral("went away"))) << Message(view).toStdString();
        // Still connected as far as the user goes: the text stays read-only, Disconnect ends the wait.
        EXPECT_EQ(ConnectMenuText(), QStringLiteral("&Disconnect Instrument"));
        EXPECT_FALSE(view->IsViewEnabled());

        sim = StartBalance(weight);
        ASSERT_TRUE(WaitFor(view, ConnectionState::Connected)) << Message(view).toStdString();
        EXPECT_TRUE(view->m_comm.IsOpen());
        EXPECT_TRUE(Message(view).contains(QStringLiteral("Reconnected at "))) << Message(view).toStdString();
        EXPECT_EQ(view->m_comm.GetDevicePath(), m_link);
    }
    // The text goes on where it left off, from the device that came back.
    m_frame->OnCommand(cmd::kFunctionKeyFirst);
    EXPECT_TRUE(vtest::WaitUntil([&] { return view->DocumentText() == QStringLiteral("1.0\tg\n3.0\tg\n"); }))
        << view->DocumentText().toStdString();
    CloseWindow(view);
}

TEST_F(ReconnectTest, DisconnectEndsTheWaitAndReconnectOffLeavesTheConnectionLost)
{
    auto sim = StartBalance("1.0");
    ASSERT_TRUE(vtest::WriteBalanceDriver(m_driverPath.toStdString(), m_link));
    CVantrixView* view = ConnectDriver(m_driverPath);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->m_comm.IsOpen());
    Kill(sim);
    ASSERT_TRUE(WaitFor(view, ConnectionState::WaitingForDevice));
    m_frame->OnCommand(cmd::kConnectInstrument);
    EXPECT_EQ(State(view), ConnectionState::Disconnected);
    EXPECT_FALSE(view->Reconnector().IsWaiting());
    EXPECT_EQ(ConnectMenuText(), QStringLiteral("&Connect Instrument"));
    EXPECT_TRUE(view->IsViewEnabled());

    m_app.Profile().setValue("Settings/Reconnect", 0);
    sim = StartBalance("1.0");
    m_frame->OnCommand(cmd::kConnectInstrument);
    ASSERT_TRUE(view->m_comm.IsOpen()) << Message(view).toStdString();
    Kill(sim);
    ASSERT_TRUE(WaitFor(view, ConnectionState::ConnectionLost)) << Message(view).toStdString();
    EXPECT_TRUE(Message(view).startsWith(QStringLiteral("Connection lost: "))) << Message(view).toStdString();
    EXPECT_FALSE(view->Reconnector().IsWaiting());
    EXPECT_EQ(ConnectMenuText(), QStringLiteral("&Connect Instrument"));
    CloseWindow(view);
}

// The converter QZ000017 goes away as ttyUSB0; another converter takes ttyUSB0 and ours comes back as
// ttyUSB1: the window connects to ttyUSB1, by the serial number.
TEST_F(ReconnectTest, AConverterThatComesBackAsAnotherTtyUsbIsFoundByItsSerialNumber)
{
    vtest::PtyPair first;
    vtest::PtyPair other;
    vtest::PtyPair back;
    ASSERT_TRUE(first.Ok() && other.Ok() && back.Ok());
    vtest::FakeDeviceTree tree;
    tree.AddUsbTty("usb1/1-1", "0403", "QZ000017", "1-1:1.0/ttyUSB0/tty/ttyUSB0");
    tree.AddNode("ttyUSB0", first.SlavePath());
    ASSERT_TRUE(vtest::WriteBalanceDriver(m_driverPath.toStdString(), "QZ000017"));
    CVantrixView* view = ConnectDriver(m_driverPath);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->m_comm.IsOpen()) << Message(view).toStdString();
    const QString usb0 = QString::fromStdString((tree.Dev() / "ttyUSB0").string());
    const QString usb1 = QString::fromStdString((tree.Dev() / "ttyUSB1").string());
    EXPECT_TRUE(view->ConnectionPanel().Bar()->Text().contains(QStringLiteral("QZ000017 \u2192 ") + usb0));
    ASSERT_TRUE(first.WriteMaster("S  1.0 g\r\n"));
    ASSERT_TRUE(vtest::WaitUntil([&] { return view->DocumentText() == QStringLiteral("1.0\tg\n"); }));

    // Unplugged: the node and sysfs entry go, the line reads as hung up.
    tree.RemoveUsbTty("usb1/1-1", "ttyUSB0");
    first.CloseSlave();
    first.CloseMaster();
    ASSERT_TRUE(WaitFor(view, ConnectionState::WaitingForDevice)) << Message(view).toStdString();

    tree.AddUsbTty("usb1/1-2", "0403", "FT1OTHER", "1-2:1.0/ttyUSB0/tty/ttyUSB0");
    tree.AddNode("ttyUSB0", other.SlavePath());
    tree.AddUsbTty("usb1/1-1", "0403", "QZ000017", "1-1:1.0/ttyUSB1/tty/ttyUSB1");
    tree.AddNode("ttyUSB1", back.SlavePath());
    ASSERT_TRUE(WaitFor(view, ConnectionState::Connected)) << Message(view).toStdString();
    EXPECT_EQ(QString::fromStdString(view->m_comm.GetDevicePath()), usb1);
    EXPECT_TRUE(view->ConnectionPanel().Bar()->Text().contains(QStringLiteral("QZ000017 \u2192 ") + usb1))
        << view->ConnectionPanel().Bar()->Text().toStdString();
    // The serial number tells that it is the same instrument: nothing to warn of.
    EXPECT_EQ(view->ConnectionPanel().Messages()->MessageKind(), CMessageBar::Kind::Information);
    EXPECT_FALSE(Message(view).contains(QStringLiteral("no serial number"))) << Message(view).toStdString();
    ASSERT_TRUE(back.WriteMaster("S  2.0 g\r\n"));
    EXPECT_TRUE(vtest::WaitUntil([&] { return view->DocumentText() == QStringLiteral("1.0\tg\n2.0\tg\n"); }))
        << view->DocumentText().toStdString();
    CloseWindow(view);
}

// A converter without a USB serial number is known by its by-id name alone: another one of the same
// model plugged in under that name is taken, and the window says that nothing confirms it is the same
// instrument, in the message bar, in the raw log and in the stamped text.
TEST_F(ReconnectTest, ADeviceKnownByItsNameAloneIsTakenBackWithAWordThatNothingConfirmsIt)
{
    namespace fs = std::filesystem;
    vtest::PtyPair first;
    vtest::PtyPair other;
    ASSERT_TRUE(first.Ok() && other.Ok());
    vtest::FakeDeviceTree tree;
    tree.AddUsbTty("usb1/1-3", "067b", "", "1-3:1.0/ttyUSB0/tty/ttyUSB0", "2303"); // no serial
    tree.AddNode("ttyUSB0", first.SlavePath());
    const fs::path byId = tree.Dev() / "serial" / "by-id";
    fs::create_directories(byId);
    const std::string link = (byId / "usb-Prolific_USB-Serial_Controller-if00-port0").string();
    fs::create_symlink("../../ttyUSB0", link);
    ASSERT_TRUE(vtest::WriteBalanceDriver(m_driverPath.toStdString(), link));
    CVantrixView* view = ConnectDriver(m_driverPath);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->m_comm.IsOpen()) << Message(view).toStdString();
    ASSERT_EQ(view->Reconnector().Known().byIdPath, link);
    ReceiveLogSettings settings;
    settings.timestamps = true;
    settings.rawLog = true;
    settings.rawLogFile = QString::fromStdString((Root() / "raw-YYYYMMDD.log").string());
    view->ApplyReceiveLogSettings(settings);
    ASSERT_TRUE(first.WriteMaster("S  1.0 g\r\n"));
    ASSERT_TRUE(vtest::WaitUntil([&] { return view->DocumentText().endsWith(QStringLiteral("1.0\tg\n")); }));

    tree.RemoveUsbTty("usb1/1-3", "ttyUSB0");
    fs::remove(link);
    first.CloseSlave();
    first.CloseMaster();
    ASSERT_TRUE(WaitFor(view, ConnectionState::WaitingForDevice)) << Message(view).toStdString();

    // Another converter of the model, under the same name.
    tree.AddUsbTty("usb1/1-4", "067b", "", "1-4:1.0/ttyUSB1/tty/ttyUSB1", "2303");
    tree.AddNode("ttyUSB1", other.SlavePath());
    fs::create_symlink("../../ttyUSB1", link);
    ASSERT_TRUE(WaitFor(view, ConnectionState::Connected)) << Message(view).toStdString();
    const QString unconfirmed
        = QStringLiteral("reconnected to a device with the same name; no serial number confirms it is the "
                         "same instrument.");
    EXPECT_TRUE(Message(view).contains(QStringLiteral("Reconnected at "))) << Message(view).toStdString();
    EXPECT_TRUE(Message(view).contains(unconfirmed)) << Message(view).toStdString();
    EXPECT_EQ(view->ConnectionPanel().Messages()->MessageKind(), CMessageBar::Kind::Warning);

    ASSERT_TRUE(other.WriteMaster("S  7.0 g\r\n"));
    ASSERT_TRUE(vtest::WaitUntil([&] { return view->DocumentText().endsWith(QStringLiteral("7.0\tg\n")); }))
        << view->DocumentText().toStdString();
    // A stamped line of its own between the two instruments' lines, and a line of its own in the raw log.
    const QStringList lines = view->DocumentText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << view->DocumentText().toStdString();
    EXPECT_TRUE(lines[1].contains(unconfirmed)) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].at(0).isDigit()) << lines[1].toStdString();
    const std::string log
        = vtest::Slurp(CRawLog::PathForDay(settings.rawLogFile.toStdString(), CRawLog::WallClock::now()));
    const std::size_t note = log.find(unconfirmed.toStdString());
    ASSERT_NE(note, std::string::npos) << log;
    EXPECT_EQ(log.substr(0, 10), "S  1.0 g\r\n");
    EXPECT_EQ(log.substr(log.size() - 10), "S  7.0 g\r\n");
    CloseWindow(view);
}

// A two-port converter: the window had port A (interface 0) as ttyUSB0. Plugged in again, port B comes
// first and takes ttyUSB0, port A follows as ttyUSB1: the serial number is the same for both, so only
// the interface tells them apart, and the window waits for port A.
TEST_F(ReconnectTest, TheOtherPortOfATwoPortConverterIsNotTakenForTheOneTheWindowHad)
{
    vtest::PtyPair portA;
    vtest::PtyPair portB;
    vtest::PtyPair backA;
    ASSERT_TRUE(portA.Ok() && portB.Ok() && backA.Ok());
    vtest::FakeDeviceTree tree;
    tree.AddUsbTty("usb1/1-1", "0403", "FT2PORTS", "1-1:1.0/ttyUSB0/tty/ttyUSB0", "6010");
    tree.AddNode("ttyUSB0", portA.SlavePath());
    const std::string usb0 = (tree.Dev() / "ttyUSB0").string();
    const std::string usb1 = (tree.Dev() / "ttyUSB1").string();
    ASSERT_TRUE(vtest::WriteBalanceDriver(m_driverPath.toStdString(), usb0));
    CVantrixView* view = ConnectDriver(m_driverPath);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->m_comm.IsOpen()) << Message(view).toStdString();
    ASSERT_EQ(view->Reconnector().Known().usbSerial, "FT2PORTS");

    tree.RemoveUsbTty("usb1/1-1", "ttyUSB0");
    portA.CloseSlave();
    portA.CloseMaster();
    ASSERT_TRUE(WaitFor(view, ConnectionState::WaitingForDevice)) << Message(view).toStdString();

    tree.AddUsbTty("usb1/1-1", "0403", "FT2PORTS", "1-1:1.1/ttyUSB0/tty/ttyUSB0", "6010");
    tree.AddNode("ttyUSB0", portB.SlavePath());
    vtest::Spin(500ms * vtest::kSlowdown);
    EXPECT_EQ(State(view), ConnectionState::WaitingForDevice) << view->m_comm.GetDevicePath();
    EXPECT_FALSE(view->m_comm.IsOpen());

    tree.AddUsbTty("usb1/1-1", "0403", "FT2PORTS", "1-1:1.0/ttyUSB1/tty/ttyUSB1", "6010");
    tree.AddNode("ttyUSB1", backA.SlavePath());
    ASSERT_TRUE(WaitFor(view, ConnectionState::Connected)) << Message(view).toStdString();
    EXPECT_EQ(view->m_comm.GetDevicePath(), usb1);
    CloseWindow(view);
}

} // namespace
