// A terminal window on a real pseudo-terminal, as a terminal user meets it: the keys typed reach the line
// (Ctrl with a letter past the frame's shortcuts, the editing keys with their codes), and no bytes from
// the line stop the window, in any emulation.
#include "app/CMainFrame.h"
#include "app/CVantrixApp.h"
#include "session/CommandIds.h"
#include "terminal/CPdqcomm.h"
#include "terminal/CTermView.h"
#include "tests/screen/HostileInputs.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/PtyPair.h"
#include "tests/support/TestDriver.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

class TerminalLineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vtest::GuiApp();
        ASSERT_TRUE(m_pty.Ok()) << m_pty.Error();
        qputenv("VANTRIX_DRIVER_DIR", m_drivers.path().toLocal8Bit());
        ASSERT_TRUE(m_app.InitInstance({}));
        m_frame = m_app.MainFrame();
    }
    void TearDown() override
    {
        m_frame->MdiArea()->closeAllSubWindows();
        m_frame->close();
        qunsetenv("VANTRIX_DRIVER_DIR");
    }

    // The demo terminal driver on the pty, in the given emulation, opened with Terminal Emulation.
    CTermView* Open(int emulation)
    {
        const QString path = m_drivers.filePath("Line.drv");
        EXPECT_TRUE(vtest::WriteVt100Driver(path.toStdString(), m_pty.SlavePath(),
            [emulation](vtest::TerminalRecords& r) { r.terminal.m_nEmulation = emulation; }));
        m_frame->SetFileChooser([path](const QString&, const QString&, const QString&) { return path; });
        m_frame->OnCommand(cmd::kTerminalEmulation);
        QMdiSubWindow* child = m_frame->MdiArea()->currentSubWindow();
        auto* view = child ? qobject_cast<CTermView*>(child->widget()) : nullptr;
        EXPECT_TRUE(view && view->m_comm.IsOpen());
        return view;
    }

    vtest::ProfileDir m_profile;
    QTemporaryDir m_drivers;
    vtest::PtyPair m_pty;
    CVantrixApp m_app;
    CMainFrame* m_frame = nullptr;
};

TEST_F(TerminalLineTest, KeysOfATerminalUserReachTheLine)
{
    CTermView* view = Open(4);
    ASSERT_NE(view, nullptr);
    CPdqcomm* control = view->Control();
    struct Key {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
    };
    // XON/XOFF and the letters the frame has shortcuts on (New, Open, Print), then the editing keys.
    for (const Key k : { Key { Qt::Key_S, Qt::ControlModifier }, Key { Qt::Key_Q, Qt::ControlModifier },
             Key { Qt::Key_N, Qt::ControlModifier }, Key { Qt::Key_O, Qt::ControlModifier },
             Key { Qt::Key_P, Qt::ControlModifier }, Key { Qt::Key_Home, Qt::NoModifier },
             Key { Qt::Key_End, Qt::NoModifier }, Key { Qt::Key_PageUp, Qt::NoModifier },
             Key { Qt::Key_PageDown, Qt::NoModifier }, Key { Qt::Key_Insert, Qt::NoModifier },
             Key { Qt::Key_Delete, Qt::NoModifier }, Key { Qt::Key_PageUp, Qt::ShiftModifier } })
        QTest::keyClick(control, k.key, k.mods);
    const std::string expected = "\x13\x11\x0e\x0f\x10\x1b[H\x1b[F\x1b[5~\x1b[6~\x1b[2~\x1b[3~";
    EXPECT_EQ(m_pty.ReadMaster(expected.size()), expected);
    EXPECT_EQ(m_pty.ReadMasterAvailable(100ms), "") << "Shift+Page Up scrolls the history and sends nothing";
    EXPECT_EQ(m_frame->MdiArea()->subWindowList().size(), 1) << "Ctrl+N opened nothing";
}

// Every hostile input through the line in every emulation: the window takes every byte and goes on.
TEST_F(TerminalLineTest, NoBytesFromTheLineStopTheWindow)
{
    const auto inputs = vtest::HostileInputs();
    for (int emulation = 0; emulation <= 4; ++emulation) {
        CTermView* view = Open(emulation);
        ASSERT_NE(view, nullptr);
        std::uint64_t sent = 0;
        for (const std::string& input : inputs) {
            ASSERT_TRUE(m_pty.WriteMaster(input, 20s)) << emulation;
            sent += input.size();
            ASSERT_TRUE(vtest::WaitUntil([&] { return view->ReceivedBytes() >= sent; }, 20s))
                << "emulation " << emulation << " after " << input.substr(0, 20);
            const CTerminalScreen& screen = view->Control()->Screen();
            EXPECT_LT(screen.CursorRow(), screen.Rows());
            EXPECT_LT(screen.CursorColumn(), screen.Columns());
        }
        // Answers went out and the screen still shows what comes.
        m_pty.ReadMasterAvailable(200ms);
        ASSERT_TRUE(m_pty.WriteMaster("\x18\x1b\\\x1b"
                                      "c\r\nok"));
        EXPECT_TRUE(vtest::WaitUntil([&] {
            const CTerminalScreen& screen = view->Control()->Screen();
            const int row = screen.CursorRow();
            const std::string last = (row > 0 ? screen.LineText(row - 1) : "") + screen.LineText(row);
            return last.size() >= 2 && last.compare(last.size() - 2, 2, "ok") == 0;
        })) << "emulation "
            << emulation;
        m_frame->MdiArea()->closeAllSubWindows();
        ASSERT_TRUE(vtest::WaitUntil([&] { return m_frame->MdiArea()->subWindowList().isEmpty(); }));
    }
}

} // namespace
