// A terminal window on a real pseudo-terminal: a VT100 screen received and keys typed end to end, the
// frame around the control and the panel, the line-end setting, notifications without received bytes,
// function keys, Options (cancelled and confirmed), the driver written back, two windows side by side,
// and the failures the operator sees in the message bar.
#include "app/CFunctionKeyBar.h"
#include "app/CTerminalFrame.h"
#include "records/DriverFiles.h"
#include "tests/editors/SheetTestSupport.h"
#include "tests/terminal/TerminalFixture.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QTest>

namespace {

using namespace std::chrono_literals;
using TerminalWindowTest = vtest::TerminalFixture;

// Opening a .drv, receiving a VT100 screen with a query in it, typing keys: all on a real pty.
TEST_F(TerminalWindowTest, ShowsAVt100ScreenFromTheLineAndSendsTypedKeysToIt)
{
    CTermView* view = Open();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->m_comm.IsOpen()) << Message(view).toStdString();
    EXPECT_EQ(m_frame->CurrentMenuId(), CMainFrame::kMenuTerminal);
    EXPECT_EQ(m_frame->KeyBar()->Button(3048)->text(), QStringLiteral("F1 Reset"));
    CPdqcomm* control = view->Control();
    EXPECT_EQ(control->objectName(), QStringLiteral("3047"));
    EXPECT_EQ(control->GetEmulation(), Emulation::Vt100);
    EXPECT_EQ(control->GetRows(), 24);
    EXPECT_EQ(control->GetColumns(), 80);

    // The frame: fixed at the control's client size plus borders, a scroll bar's room and the connection
    // panel above the screen, centred.
    auto* frame = qobject_cast<CTerminalFrame*>(m_frame->MdiArea()->currentSubWindow());
    ASSERT_NE(frame, nullptr);
    const int scrollBar = view->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    ASSERT_TRUE(vtest::WaitUntil(
        [&] { return view->ConnectionPanel().geometry().bottom() < control->geometry().top(); }));
    const int panel = view->ConnectionPanel().height();
    EXPECT_GT(panel, 0);
    const QSize expected(
        control->ClientSize().width() + 12 + scrollBar, control->ClientSize().height() + 12 + panel);
    EXPECT_EQ(frame->size(), expected);
    EXPECT_EQ(frame->minimumSize(), frame->maximumSize());
    // Centred in the workspace that the function-key bar below it leaves.
    const QSize area = m_frame->MdiArea()->viewport()->size();
    EXPECT_EQ(frame->x(), std::max(0, (area.width() - expected.width()) / 2));
    EXPECT_EQ(frame->y(), std::max(0, (area.height() - expected.height()) / 2));

    ASSERT_TRUE(m_pty.WriteMaster("\x1b[2J\x1b[HHello\x1b[3;5HWorld!\x1b[6n"));
    EXPECT_TRUE(vtest::WaitUntil([&] { return Row(view, 2) == "    World!"; })) << Row(view, 2);
    EXPECT_EQ(Row(view, 0), "Hello");
    // The cursor position report goes back on the line, as a VT100 answers.
    EXPECT_EQ(m_pty.ReadMaster(7), "\x1b[3;11R");

    // Print covers the screen; printed to a PDF file here.
    EXPECT_TRUE(view->ScreenText().startsWith(QStringLiteral("Hello\n\n    World!\n")));
    QTemporaryDir printed;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(printed.filePath(QStringLiteral("screen.pdf")));
    EXPECT_TRUE(view->PrintScreen(printer));
    EXPECT_GT(QFileInfo(printer.outputFileName()).size(), 0);

    QTest::keyClicks(control, "ls");
    QTest::keyClick(control, Qt::Key_Return);
    QTest::keyClick(control, Qt::Key_Up);
    EXPECT_EQ(m_pty.ReadMaster(6), "ls\r\x1b[A");

    // Close Terminal shares its id with Terminal Emulation: with the window active it closes it.
    m_frame->OnCommand(cmd::kTerminalEmulation);
    EXPECT_TRUE(vtest::WaitUntil([&] { return m_frame->MdiArea()->subWindowList().isEmpty(); }));
    EXPECT_EQ(m_frame->CurrentMenuId(), CMainFrame::kMenuFrame);
    EXPECT_FALSE(m_frame->KeyBar()->isVisible());
}

TEST_F(TerminalWindowTest, ReceivedCarriageReturnGetsALineFeedOnlyWithTheSetting)
{
    struct Case {
        BOOL receiveCrLf;
        std::string row0, row1;
    };
    for (const Case& c : { Case { TRUE, "A", "B" }, Case { FALSE, "B", "" } }) {
        CTermView* view = Open([&](vtest::TerminalRecords& r) { r.terminal.m_bReceiveCrLf = c.receiveCrLf; });
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(m_pty.WriteMaster("A\rB"));
        EXPECT_TRUE(vtest::WaitUntil([&] { return view->ReceivedBytes() == 3; }));
        EXPECT_EQ(Row(view, 0), c.row0) << c.receiveCrLf;
        EXPECT_EQ(Row(view, 1), c.row1) << c.receiveCrLf;
        CloseAll();
    }
}

TEST_F(TerminalWindowTest, NotificationWithoutReceivedBytesShowsNothingAndSetsTheHandshake)
{
    CTermView* view = Open();
    ASSERT_NE(view, nullptr);
    view->m_comm.m_hHandshake.Reset();
    view->Session().NotifyTarget().Post(kComMessage, 0, kComCts);
    EXPECT_TRUE(vtest::WaitUntil([&] { return view->m_comm.m_hHandshake.IsSet(); }));
    EXPECT_EQ(view->ReceivedBytes(), 0u);
    EXPECT_EQ(Row(view, 0), "");
    CloseAll();
}

TEST_F(TerminalWindowTest, FunctionKeyWithoutCaptionSendsNothingAndResetSendsItsCommand)
{
    CTermView* view = Open([](vtest::TerminalRecords& r) {
        r.keys.m_arrNames = { "", "", "Reset", "" };
        r.keys.m_arrCommands = { "x", "", "\x1bR\r", "" };
    });
    ASSERT_NE(view, nullptr);
    m_frame->OnCommand(cmd::kFunctionKeyFirst); // F1: a command but no caption, so only a beep
    m_frame->OnCommand(cmd::kFunctionKeyFirst + 2); // F3 Reset
    EXPECT_EQ(m_pty.ReadMaster(3), "\x1bR\r");
    EXPECT_EQ(m_pty.ReadMasterAvailable(100ms), "");
    CloseAll();
}

TEST_F(TerminalWindowTest, CancelledOptionsReopenThePortWithTheOldSettings)
{
    CTermView* view = Open();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->m_comm.IsOpen());
    const std::string before = StoreRecords(view->m_commParameter, view->m_terminal, view->m_functionKeys);
    bool openDuringSheet = true;
    etest::ModalSheet act([&](CPropSheet& sheet) {
        openDuringSheet = view->m_comm.IsOpen();
        sheet.findChild<QLineEdit*>(QStringLiteral("3058"))->setText(QStringLiteral("100"));
        sheet.CancelButton()->click();
    });
    m_frame->OnCommand(cmd::kOptions);
    ASSERT_TRUE(act.Ran());
    EXPECT_FALSE(openDuringSheet);
    EXPECT_TRUE(view->m_comm.IsOpen());
    EXPECT_EQ(StoreRecords(view->m_commParameter, view->m_terminal, view->m_functionKeys), before);
    QTest::keyClicks(view->Control(), "k");
    EXPECT_EQ(m_pty.ReadMaster(1), "k");
    CloseAll();
}

// Confirmed Options change the record at once but the control only in the next window; the driver
// written back holds the change and the function-key lists padded to eight.
TEST_F(TerminalWindowTest, ColumnsFromOptionsTakeEffectInTheNextWindowAndTheDriverKeepsEightKeys)
{
    CTermView* view = Open([](vtest::TerminalRecords& r) {
        r.keys.m_arrNames = { "a", "b", "c" };
        r.keys.m_arrCommands = { "1", "2", "3" };
    });
    ASSERT_NE(view, nullptr);
    etest::ModalSheet act([&](CPropSheet& sheet) {
        sheet.Tabs()->setCurrentIndex(1);
        QLineEdit* columns = sheet.findChild<QLineEdit*>(QStringLiteral("3058"));
        columns->setText(QStringLiteral("132"));
        sheet.OkButton()->click();
    });
    m_frame->OnCommand(cmd::kOptions);
    ASSERT_TRUE(act.Ran());
    EXPECT_EQ(view->m_terminal.m_nColumns, 132);
    EXPECT_EQ(view->Control()->GetColumns(), 80);
    EXPECT_TRUE(view->m_comm.IsOpen());
    EXPECT_EQ(g_nTerminalOptionsPage, 1);
    CloseAll();

    vtest::TerminalRecords back;
    ASSERT_TRUE(ReadTerminalDriver(m_driverPath.toStdString(), back.comm, back.terminal, back.keys));
    EXPECT_EQ(back.terminal.m_nColumns, 132);
    EXPECT_EQ(back.keys.m_arrNames, (CStringArray { "a", "b", "c", "", "", "", "", "" }));
    EXPECT_EQ(back.keys.m_arrCommands.size(), 8u);

    CTermView* next = OpenTerminal(m_driverPath);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->Control()->GetColumns(), 132);
    g_nTerminalOptionsPage = 0;
    CloseAll();
}

TEST_F(TerminalWindowTest, TwoWindowsKeepTheirKeysAndTheirLinesApart)
{
    vtest::PtyPair other;
    ASSERT_TRUE(other.Ok()) << other.Error();
    const QString otherPath = m_drivers.filePath("Other.drv");
    ASSERT_TRUE(vtest::WriteVt100Driver(otherPath.toStdString(), other.SlavePath()));
    CTermView* first = Open();
    // With a terminal window active, 32774 closes it: the second window comes from File New's template.
    m_app.m_strLastTerminalDriver = otherPath.toStdString();
    ASSERT_NE(m_frame->CreateFromTemplate(CDocTemplate::kTerminal), nullptr);
    auto* second = qobject_cast<CTermView*>(m_frame->MdiArea()->currentSubWindow()->widget());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(first, second);

    QTest::keyClicks(first->Control(), "one");
    QTest::keyClicks(second->Control(), "two");
    EXPECT_EQ(m_pty.ReadMaster(3), "one");
    EXPECT_EQ(other.ReadMaster(3), "two");
    EXPECT_EQ(m_pty.ReadMasterAvailable(100ms), "");

    ASSERT_TRUE(other.WriteMaster("only the second"));
    EXPECT_TRUE(vtest::WaitUntil([&] { return Row(second, 0) == "only the second"; }));
    EXPECT_EQ(first->ReceivedBytes(), 0u);
    CloseAll();
}

// A driver that does not open, a port that does not open, a device that goes away: the window stays and
// its message bar says what went wrong, in the words of an instrument window's.
TEST_F(TerminalWindowTest, FailuresLeaveTheWindowOpenAndTheMessageBarSaysWhy)
{
    const QString missing = m_drivers.filePath("Missing.drv");
    CTermView* view = OpenTerminal(missing);
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->m_comm.IsOpen());
    EXPECT_EQ(State(view), ConnectionState::Disconnected);
    EXPECT_TRUE(Message(view).startsWith(QStringLiteral("Missing.drv could not be read: ")))
        << Message(view).toStdString();
    EXPECT_TRUE(Message(view).contains(QStringLiteral("No serial port is selected.")))
        << Message(view).toStdString();
    // The default record reached the control.
    EXPECT_EQ(view->Control()->GetEmulation(), Emulation::Ansi);
    EXPECT_EQ(view->Control()->GetScrollBack(), 20);
    EXPECT_FALSE(view->Control()->GetBlockCursor());
    CloseAll();

    CTermView* noPort
        = Open([](vtest::TerminalRecords& r) { r.comm.m_strConnector = "/dev/vantrix-test-none"; });
    ASSERT_NE(noPort, nullptr);
    EXPECT_FALSE(noPort->m_comm.IsOpen());
    EXPECT_EQ(Message(noPort), QString::fromStdString(noPort->m_comm.LastErrorText()));
    EXPECT_TRUE(Message(noPort).startsWith(QStringLiteral("Cannot open /dev/vantrix-test-none")))
        << Message(noPort).toStdString();
    CloseAll();

    CTermView* lost = Open();
    ASSERT_NE(lost, nullptr);
    ASSERT_TRUE(m_pty.WriteMaster("last words"));
    EXPECT_TRUE(vtest::WaitUntil([&] { return lost->ReceivedBytes() == 10; }));
    m_pty.CloseSlave();
    m_pty.CloseMaster();
    EXPECT_TRUE(vtest::WaitUntil([&] { return State(lost) == ConnectionState::ConnectionLost; }))
        << Message(lost).toStdString();
    EXPECT_FALSE(lost->m_comm.IsOpen());
    EXPECT_TRUE(Message(lost).startsWith(QStringLiteral("Connection lost: ")));
    EXPECT_TRUE(Message(lost).contains(QStringLiteral("Options opens it again.")))
        << Message(lost).toStdString();
    EXPECT_EQ(Row(lost, 0), "last words");
    CloseAll();
}

} // namespace
