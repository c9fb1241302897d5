// The terminal window in the main frame, as a terminal user works with it: where it opens beside others
// and with the key bar, the frame's keys on Ctrl+Shift, a longer history from the profile with Select All,
// the frame following a switch to 132 columns, a driver's screen size out of range, and its title.
#include "app/CFunctionKeyBar.h"
#include "records/DriverFiles.h"
#include "tests/terminal/TerminalFixture.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QScrollBar>
#include <QSettings>
#include <QTest>

using namespace std::chrono_literals;

namespace {

using TerminalFrameTest = vtest::TerminalFixture;

QMdiSubWindow* FrameOf(CTermView* view)
{
    return qobject_cast<QMdiSubWindow*>(view->parentWidget());
}

// Before, both frames sat on the same spot, and the first half a key bar low.
TEST_F(TerminalFrameTest, FramesOpenCentredWithTheKeyBarAndApartFromEachOther)
{
    m_frame->resize(1000, 800);
    vtest::Spin(20ms);
    CTermView* first = Open();
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(m_frame->KeyBar()->isVisible());
    const QSize area = m_frame->MdiArea()->viewport()->size();
    const QRect placed = FrameOf(first)->geometry();
    EXPECT_LE(std::abs(placed.center().y() - area.height() / 2), 1) << placed.y() << " in " << area.height();
    EXPECT_LE(std::abs(placed.center().x() - area.width() / 2), 1);
    EXPECT_EQ(m_frame->windowTitle(), QStringLiteral("Vantrix - Terminal1 \u2013 Vt100"));

    // Terminal Emulation of the terminal window's menu, where 32774 is Close Terminal.
    vtest::PtyPair other;
    ASSERT_TRUE(other.Ok());
    const QString second = m_drivers.filePath("Other.drv");
    ASSERT_TRUE(vtest::WriteVt100Driver(second.toStdString(), other.SlavePath()));
    m_frame->SetFileChooser([second](const QString&, const QString&, const QString&) { return second; });
    m_frame->OnCommand(cmd::kOpenTerminal);
    ASSERT_EQ(m_frame->MdiArea()->subWindowList().size(), 2);
    auto* next = qobject_cast<CTermView*>(m_frame->MdiArea()->currentSubWindow()->widget());
    ASSERT_NE(next, nullptr);
    EXPECT_NE(FrameOf(next)->pos(), FrameOf(first)->pos());
    EXPECT_TRUE(QRect(QPoint(0, 0), area).contains(FrameOf(next)->geometry()));
    CloseAll();
}

// Ctrl+O is the line's in a terminal window; the frame's Open is on Ctrl+Shift+O there, and its menus
// say so.
TEST_F(TerminalFrameTest, FrameKeysTakeShiftInATerminalWindowAndTheMenusShowThem)
{
    CTermView* view = Open();
    ASSERT_NE(view, nullptr);
    // Shortcuts work in the active window.
    m_frame->activateWindow();
    ASSERT_TRUE(vtest::WaitUntil([&] { return m_frame->isActiveWindow(); }));
    EXPECT_EQ(m_frame->MenuAction(CMainFrame::kMenuTerminal, cmd::kFilePrint)->text(),
        QStringLiteral("&Print...\tCtrl+Shift+P"));
    EXPECT_EQ(m_frame->MenuAction(CMainFrame::kMenuTerminal, cmd::kFileOpen)->text(),
        QStringLiteral("&Open...\tCtrl+Shift+O"));
    int opened = 0;
    m_frame->SetFileChooser([&](const QString&, const QString&, const QString&) {
        ++opened;
        return QString();
    });
    QTest::keyClick(view->Control(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(m_pty.ReadMaster(1), "\x0f");
    EXPECT_EQ(opened, 0);
    QTest::keyClick(view->Control(), Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(m_pty.ReadMasterAvailable(100ms), "");
    CloseAll();
    // Without a terminal window Ctrl+O opens again.
    QTest::keyClick(m_frame, Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(opened, 2);
}

TEST_F(TerminalFrameTest, ProfileSetsALongerHistoryThatSelectAllCopies)
{
    m_app.Profile().setValue(QStringLiteral("Settings/ScrollBackLines"), 500);
    CTermView* view = Open();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->Control()->ScrollBackLines(), 500);
    std::string lines;
    for (int i = 1; i <= 300; ++i)
        lines += "line " + std::to_string(i) + "\r\n";
    ASSERT_TRUE(m_pty.WriteMaster(lines));
    ASSERT_TRUE(vtest::WaitUntil([&] { return view->ReceivedBytes() >= lines.size(); }));
    ASSERT_TRUE(vtest::WaitUntil([&] { return view->Control()->Screen().ScrollBackCount() >= 277; }));
    EXPECT_TRUE(m_frame->UpdateCommand(cmd::kEditSelectAll).enabled);
    m_frame->OnCommand(cmd::kEditSelectAll);
    m_frame->OnCommand(cmd::kEditCopy);
    const QString copied = QApplication::clipboard()->text();
    EXPECT_TRUE(copied.startsWith(QStringLiteral("line 1\n"))) << copied.left(40).toStdString();
    EXPECT_TRUE(copied.contains(QStringLiteral("line 300"))) << copied.right(40).toStdString();
    EXPECT_TRUE(view->ScreenText().startsWith(QStringLiteral("line 1\n")));
    CloseAll();
}

TEST_F(TerminalFrameTest, FrameFollowsTheLineTo132Columns)
{
    m_frame->resize(900, 700);
    vtest::Spin(20ms);
    CTermView* view = Open();
    ASSERT_NE(view, nullptr);
    const int narrow = FrameOf(view)->width();
    ASSERT_TRUE(m_pty.WriteMaster("\x1b[?3h"));
    ASSERT_TRUE(vtest::WaitUntil([&] { return view->Control()->GetColumns() == 132; }));
    ASSERT_TRUE(vtest::WaitUntil([&] { return FrameOf(view)->width() > narrow; }));
    EXPECT_GE(FrameOf(view)->width(), view->Control()->ClientSize().width());
    EXPECT_GE(FrameOf(view)->x(), 0);
    // What does not fit the workspace is scrolled to.
    if (FrameOf(view)->width() > m_frame->MdiArea()->viewport()->width()) {
        EXPECT_TRUE(vtest::WaitUntil([&] { return m_frame->MdiArea()->horizontalScrollBar()->isVisible(); }));
    }
    ASSERT_TRUE(m_pty.WriteMaster("\x1b[?3l"));
    EXPECT_TRUE(vtest::WaitUntil([&] { return FrameOf(view)->width() == narrow; }));
    CloseAll();
}

// Before, a driver of 65535 rows and columns gave a screen of one cell without a word.
TEST_F(TerminalFrameTest, ScreenSizeOutOfRangeIsSaidAndTheDefaultUsed)
{
    CTermView* view = Open([](vtest::TerminalRecords& r) {
        r.terminal.m_nRows = 65535;
        r.terminal.m_nColumns = 65535;
    });
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->Control()->GetRows(), 24);
    EXPECT_EQ(view->Control()->GetColumns(), 80);
    EXPECT_TRUE(Message(view).contains(QStringLiteral("65535 rows and 65535 columns")))
        << Message(view).toStdString();
    EXPECT_TRUE(Message(view).contains(QStringLiteral("this window uses 24 rows and 80 columns")));
    EXPECT_TRUE(view->m_comm.IsOpen());
    CloseAll();
    // The driver keeps what it held.
    vtest::TerminalRecords back;
    ASSERT_TRUE(ReadTerminalDriver(m_driverPath.toStdString(), back.comm, back.terminal, back.keys));
    EXPECT_EQ(back.terminal.m_nRows, 65535);
}

} // namespace
