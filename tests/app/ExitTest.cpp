// The exit as an operator meets it: every question before anything closes, Cancel leaving every window
// connected and every workbook as it was; SIGINT asking as File > Exit does, SIGTERM keeping what is
// unsaved in the recovery folder, which the next start opens again.
#include "app/CSignalNotifier.h"
#include "instrument/CExcel.h"
#include "tests/support/FrameFixture.h"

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

} // namespace
