// The exit as an operator meets it: every question before anything closes, Cancel leaving every window
// connected and every workbook as it was; SIGINT asking as File > Exit does, SIGTERM keeping what is
// unsaved in the recovery folder, which the next start opens again; and an exit at logout that opens no
// dialog on its way, a driver that cannot be written back kept in the recovery folder too.
#include "app/CSignalNotifier.h"
#include "instrument/CExcel.h"
#include "tests/support/FileText.h"
#include "tests/support/FrameFixture.h"
#include "tests/support/FullFileSystem.h"

#include <QDir>
#include <QMessageBox>

#include <csignal>

namespace {

class ExitTest : public vtest::FrameFixture {
protected:
    void SetUp() override
    {
        qputenv("XDG_STATE_HOME", m_state.path().toLocal8Bit());
        FrameFixture::SetUp();
    }
    void TearDown() override
    {
        FrameFixture::TearDown();
        qunsetenv("XDG_STATE_HOME");
    }
    // A connected window whose worksheet holds one row the user has not saved.
    CVantrixView* ConnectWithUnsavedRow()
    {
        CVantrixView* view = Connect([](vtest::InstrumentRecords& r) { r.driver.m_bExcel = TRUE; });
        if (!view || !view->Excel())
            return nullptr;
        EXPECT_TRUE(m_pty.WriteMaster("S  12.5 g\r\n"));
        EXPECT_TRUE(vtest::WaitUntil(
            [&] { return Cell(view->Excel()->Workbook(), 1, 1) == QStringLiteral("12.5"); }));
        EXPECT_TRUE(view->Excel()->Workbook()->IsModified());
        return view;
    }
    QStringList Recovered() const
    {
        return QDir(m_state.filePath(QStringLiteral("vantrix/recovery"))).entryList(QDir::Files);
    }

    QTemporaryDir m_state;
};

// Before, the windows closed first (ports shut, drivers written) and the workbook's Cancel came too late.
TEST_F(ExitTest, EveryQuestionComesFirstAndCancelLeavesEverythingAsItWas)
{
    CVantrixView* view = ConnectWithUnsavedRow();
    ASSERT_NE(view, nullptr);
    CWorkbookTab* workbook = view->Excel()->Workbook();
    {
        vtest::QuestionAnswerer cancel(QMessageBox::Cancel);
        EXPECT_FALSE(m_frame->close());
        ASSERT_EQ(cancel.Texts(), QStringList { QStringLiteral("Save the changes to Book1?") });
    }
    ASSERT_EQ(m_frame->MdiArea()->subWindowList().size(), 1);
    EXPECT_TRUE(view->m_comm.IsOpen());
    EXPECT_TRUE(workbook->IsModified());
    // The window goes on receiving.
    ASSERT_TRUE(m_pty.WriteMaster("S  3.0 g\r\n"));
    EXPECT_TRUE(vtest::WaitUntil([&] { return Cell(workbook, 2, 1) == QStringLiteral("3.0"); }));

    // Discard: everything closes without another word.
    vtest::QuestionAnswerer discard(QMessageBox::Discard);
    EXPECT_TRUE(m_frame->close());
    EXPECT_EQ(discard.Texts().size(), 1);
    EXPECT_TRUE(m_frame->MdiArea()->subWindowList().isEmpty());
    EXPECT_TRUE(vtest::WaitUntil([&] { return WorkbookWindows().isEmpty(); }));
    EXPECT_TRUE(Recovered().isEmpty());
}

TEST_F(ExitTest, InterruptAsksAsFileExitDoes)
{
    CSignalNotifier notifier;
    ASSERT_TRUE(notifier.IsActive());
    QObject::connect(
        &notifier, &CSignalNotifier::Signalled, m_frame, [this](int s) { m_frame->OnTerminationSignal(s); });
    ASSERT_NE(ConnectWithUnsavedRow(), nullptr);
    vtest::QuestionAnswerer cancel(QMessageBox::Cancel);
    ::raise(SIGINT);
    ASSERT_TRUE(vtest::WaitUntil([&] { return !cancel.Texts().isEmpty(); }));
    vtest::Spin(std::chrono::milliseconds(50));
    EXPECT_TRUE(m_frame->isVisible());
    EXPECT_EQ(m_frame->MdiArea()->subWindowList().size(), 1);
    EXPECT_TRUE(Recovered().isEmpty());
}

// At logout nobody answers: the workbook goes to the recovery folder, the port drains, the driver is
// written back, and the next start opens the workbook again and says where it is.
TEST_F(ExitTest, TerminationKeepsUnsavedWorkAndTheNextStartOpensIt)
{
    CSignalNotifier notifier;
    QObject::connect(
        &notifier, &CSignalNotifier::Signalled, m_frame, [this](int s) { m_frame->OnTerminationSignal(s); });
    CVantrixView* view = ConnectWithUnsavedRow();
    ASSERT_NE(view, nullptr);
    vtest::MessageBoxAnswerer boxes;
    ::raise(SIGTERM);
    ASSERT_TRUE(vtest::WaitUntil([&] { return !m_frame->isVisible(); }));
    EXPECT_TRUE(boxes.Texts().isEmpty()) << boxes.Texts().join('|').toStdString();
    EXPECT_TRUE(m_frame->MdiArea()->subWindowList().isEmpty());
    EXPECT_TRUE(vtest::WaitUntil([&] { return WorkbookWindows().isEmpty(); }));
    const QStringList kept = Recovered();
    ASSERT_EQ(kept.size(), 1);
    EXPECT_TRUE(kept[0].endsWith(QStringLiteral(" Book1.xlsx"))) << kept[0].toStdString();
    m_app.ExitInstance();
    m_frame = nullptr;

    CVantrixApp next;
    ASSERT_TRUE(next.InitInstance({}));
    const QList<CWorkbookWindow*> windows = WorkbookWindows();
    ASSERT_EQ(windows.size(), 1);
    ASSERT_EQ(windows[0]->WorkbookCount(), 1);
    EXPECT_EQ(Cell(windows[0]->Workbook(0), 1, 1), QStringLiteral("12.5"));
    EXPECT_TRUE(next.MainFrame()->GetPaneText(0).contains(kept[0]))
        << next.MainFrame()->GetPaneText(0).toStdString();
    next.MainFrame()->close();
    ASSERT_TRUE(vtest::WaitUntil([&] { return WorkbookWindows().isEmpty(); }));
    // Said once: the start after it opens nothing.
    next.ExitInstance();
    CVantrixApp third;
    ASSERT_TRUE(third.InitInstance({}));
    EXPECT_TRUE(WorkbookWindows().isEmpty());
    third.MainFrame()->close();
}

// At logout nothing may wait for an answer. The driver's folder is read-only (a file system mounted
// read-only, which stops root too), the profile asks for the Total Bytes box, a second window is open on
// the text and the serial-printer mode holds bytes no printer took: the exit opens no dialog, the driver
// goes to the recovery folder under its own name, and the next start names it without opening it.
TEST_F(ExitTest, TerminationOpensNoDialogAndKeepsADriverThatCannotBeWrittenBack)
{
    vtest::FullFileSystem folder;
    if (!folder.Ok())
        GTEST_SKIP() << "no file system of its own here: " << folder.Why();
    const std::string driver = folder.Path() + "/Balance.tbb";
    // Three keys: the window pads them to eight, so what it writes back differs from the file.
    ASSERT_TRUE(vtest::WriteBalanceDriver(driver, m_pty.SlavePath(), [](vtest::InstrumentRecords& r) {
        r.keys.m_arrNames.resize(3);
        r.keys.m_arrCommands.resize(3);
    }));
    ASSERT_TRUE(folder.MakeReadOnly());
    const std::string original = vtest::Slurp(driver);
    vtest::PtyPair printerPort;
    ASSERT_TRUE(printerPort.Ok()) << printerPort.Error();
    {
        CDriverParameter records;
        CCommParameter comm;
        CTerminalParameter terminal;
        CScriptRecord script;
        ASSERT_TRUE(ReadPrinterDriver(
            std::string(VANTRIX_DEMO_DRIVERS_DIR) + "/v24print.drv", records, comm, terminal, script));
        comm.m_strConnector = printerPort.SlavePath();
        comm.m_nPort = -1;
        comm.m_nFlowControl = 0;
        ASSERT_TRUE(WriteFileBytes(
            (Drivers() / "v24print.drv").string(), StoreRecords(records, comm, terminal, script)));
    }
    m_app.Profile().setValue("Settings/TotalBytesDlg", 1);

    CSignalNotifier notifier;
    QObject::connect(
        &notifier, &CSignalNotifier::Signalled, m_frame, [this](int s) { m_frame->OnTerminationSignal(s); });
    CVantrixView* view = ConnectDriver(QString::fromStdString(driver));
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->m_comm.IsOpen());
    m_frame->OnCommand(cmd::kWindowNew);
    ASSERT_EQ(m_frame->MdiArea()->subWindowList().size(), 2);
    // No print service answers here: the bytes are collected for want of a printer.
    view->V24Printer().OnV24Printer();
    ASSERT_TRUE(view->V24Printer().IsOn());
    const std::string printed = "Weight 12.5 g\x0c";
    ASSERT_TRUE(printerPort.WriteMaster(printed));
    ASSERT_TRUE(
        vtest::WaitUntil([&] { return view->V24Printer().m_arrPrinterData.size() >= printed.size(); }));

    // A file dialog would wait for ever: one that is asked for is counted instead.
    int dialogs = 0;
    view->SetFileChooser([&](const QString&, const QString&, const QString&) {
        ++dialogs;
        return QString();
    });
    vtest::MessageBoxAnswerer boxes;
    ::raise(SIGTERM);
    ASSERT_TRUE(vtest::WaitUntil([&] { return !m_frame->isVisible(); }));
    EXPECT_TRUE(boxes.Texts().isEmpty()) << boxes.Texts().join('|').toStdString();
    EXPECT_EQ(dialogs, 0);
    EXPECT_TRUE(m_frame->MdiArea()->subWindowList().isEmpty());
    EXPECT_EQ(vtest::Slurp(driver), original);

    const QDir recovery(m_state.filePath(QStringLiteral("vantrix/recovery")));
    const QStringList kept = Recovered();
    ASSERT_EQ(kept.size(), 1) << kept.join('|').toStdString();
    const QString keptDriver = kept[0];
    EXPECT_TRUE(keptDriver.endsWith(QStringLiteral(" Balance.tbb"))) << keptDriver.toStdString();
    vtest::InstrumentRecords back;
    EXPECT_TRUE(ReadInstrumentDriver(recovery.filePath(keptDriver).toStdString(), back.driver, back.comm,
        back.terminal, back.keys, back.script));
    EXPECT_EQ(back.comm.m_strConnector, m_pty.SlavePath());
    EXPECT_EQ(back.keys.m_arrNames.size(), 8u) << "the records as the window writes them back";
    EXPECT_EQ(back.keys.m_arrNames[1], "Tare");
    m_app.ExitInstance();
    m_frame = nullptr;

    CVantrixApp next;
    ASSERT_TRUE(next.InitInstance({}));
    const QString pane = next.MainFrame()->GetPaneText(0);
    EXPECT_TRUE(pane.contains(keptDriver)) << pane.toStdString();
    EXPECT_TRUE(pane.contains(recovery.path())) << pane.toStdString();
    EXPECT_TRUE(next.MainFrame()->MdiArea()->subWindowList().isEmpty());
    next.MainFrame()->close();
}

} // namespace
