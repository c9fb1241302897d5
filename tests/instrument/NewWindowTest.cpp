// Window > New Window on a real pty: a second window on the same text that shows new lines as they
// arrive and follows the end on its own, the titles and the Window menu that tell the windows apart,
// commands given in it that reach the first window's port and document, and the close rule: closing it
// leaves the port, the worksheet and the driver alone, closing the first closes it after the first's own
// close.
#include "instrument/CNewWindowView.h"
#include "tests/support/FrameFixture.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QScrollBar>
#include <QTextCursor>

namespace {

using namespace std::chrono_literals;

class NewWindowTest : public vtest::FrameFixture {
protected:
    static std::string Lines(const std::string& prefix, int count)
    {
        std::string lines;
        for (int i = 0; i < count; ++i)
            lines += prefix + " " + std::to_string(i) + "\r";
        return lines;
    }

    // A connected window in plain mode (each line shown as it came).
    CVantrixView* ConnectPlain()
    {
        return Connect([](vtest::InstrumentRecords& r) {
            r.script.m_bRegisteredInputStrings = FALSE;
            r.terminal.m_bReceiveCrLf = FALSE;
        });
    }

    CNewWindowView* NewWindow()
    {
        m_frame->OnCommand(cmd::kWindowNew);
        QMdiSubWindow* child = m_frame->MdiArea()->currentSubWindow();
        return child ? qobject_cast<CNewWindowView*>(child->widget()) : nullptr;
    }

    static QString Title(QWidget* view) { return view->parentWidget()->windowTitle(); }

    // The entries of the instrument menu's Window menu, the active one marked with " *".
    QStringList WindowList() const
    {
        QMenu* window = nullptr;
        for (QMenu* menu : m_frame->Menus(CMainFrame::kMenuInstrument))
            if (menu->title() == QLatin1String("&Window"))
                window = menu;
        if (!window)
            return {};
        emit window->aboutToShow();
        QStringList entries;
        for (QAction* action : window->actions())
            if (action->property("windowEntry").toBool() && !action->isSeparator())
                entries << action->text() + (action->isChecked() ? QStringLiteral(" *") : QString());
        return entries;
    }

    static bool EndIsShown(QPlainTextEdit* view)
    {
        QTextCursor end(view->document());
        end.movePosition(QTextCursor::End);
        const QRect caret = view->cursorRect(end);
        return caret.top() >= 0 && caret.bottom() <= view->viewport()->height();
    }

    static bool Shows(QPlainTextEdit* view, const QString& line)
    {
        return view->document()->toPlainText().contains(line);
    }

    void Activate(QWidget* view)
    {
        m_frame->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(view->parentWidget()));
    }
};

TEST_F(NewWindowTest, ASecondWindowFollowsTheTextLiveAndClosingItLeavesThePortAndTheDriver)
{
    CVantrixView* view = ConnectPlain();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->m_comm.IsOpen());
    ASSERT_TRUE(m_pty.WriteMaster(Lines("first", 200)));
    ASSERT_TRUE(vtest::WaitUntil([&] { return view->DocumentText().contains(QStringLiteral("first 199")); }));

    CNewWindowView* second = NewWindow();
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(second->Source(), view);
    // The same text, not a copy of it.
    EXPECT_EQ(second->Edit()->document(), view->document());
    EXPECT_EQ(Title(view), QStringLiteral("Vantri1:1 \u2013 Balance"));
    EXPECT_EQ(Title(second), QStringLiteral("Vantri1:2 \u2013 Balance"));
    EXPECT_EQ(m_frame->windowTitle(), QStringLiteral("Vantrix - Vantri1:2 \u2013 Balance"));
    EXPECT_EQ(WindowList(), (QStringList { "&1 Vantri1:1 \u2013 Balance", "&2 Vantri1:2 \u2013 Balance *" }));
    // The menus show the first window's state.
    EXPECT_EQ(m_frame->CurrentMenuId(), CMainFrame::kMenuInstrument);
    EXPECT_EQ(ConnectMenuText(), QStringLiteral("&Disconnect Instrument"));

    // New lines show in both windows, each following the end of the text.
    ASSERT_TRUE(m_pty.WriteMaster(Lines("live", 300)));
    ASSERT_TRUE(vtest::WaitUntil([&] { return Shows(second->Edit(), QStringLiteral("live 299")); }));
    EXPECT_TRUE(vtest::WaitUntil([&] { return EndIsShown(second->Edit()) && EndIsShown(view); }));

    // Scrolled back in the second window, that window stays while the first goes on following.
    QScrollBar* secondBar = second->Edit()->verticalScrollBar();
    secondBar->setValue(secondBar->maximum() / 2);
    const int back = secondBar->value();
    ASSERT_TRUE(m_pty.WriteMaster(Lines("more", 100)));
    ASSERT_TRUE(vtest::WaitUntil([&] { return Shows(view, QStringLiteral("more 99")); }));
    vtest::Spin(50ms);
    EXPECT_EQ(secondBar->value(), back);
    EXPECT_FALSE(second->IsFollowing());
    EXPECT_TRUE(vtest::WaitUntil([&] { return EndIsShown(view); }));
    EXPECT_TRUE(view->IsFollowing());

    // A function key pressed in the second window goes out on the first window's port; the second stays
    // the active window.
    m_frame->OnCommand(cmd::kFunctionKeyFirst); // F1 Print
    EXPECT_EQ(m_pty.ReadMaster(2), "P\r");
    EXPECT_EQ(m_frame->MdiArea()->currentSubWindow()->widget(), second);

    // Closing the second window: the port stays open, nothing writes the driver, the first window's title
    // loses its number and its text goes on.
    ASSERT_TRUE(QFile::remove(m_driverPath));
    m_frame->OnCommand(cmd::kFileClose);
    ASSERT_TRUE(vtest::WaitUntil([&] { return m_frame->MdiArea()->subWindowList().size() == 1; }));
    EXPECT_TRUE(view->m_comm.IsOpen());
    EXPECT_FALSE(QFile::exists(m_driverPath));
    EXPECT_EQ(Title(view), QStringLiteral("Vantri1 \u2013 Balance"));
    ASSERT_TRUE(m_pty.WriteMaster(Lines("after", 10)));
    EXPECT_TRUE(vtest::WaitUntil([&] { return Shows(view, QStringLiteral("after 9")); }));
    EXPECT_TRUE(vtest::WaitUntil([&] { return EndIsShown(view); }));
}

// Save from the second window saves the document's whole text, the lines moved out of the widget
// included, and every window takes the new name; the windows are numbered again when one closes; closing
// the first window writes its driver and closes the others.
TEST_F(NewWindowTest, SaveFromASecondWindowAndClosingTheFirstClosesTheOthers)
{
    CVantrixView* view = ConnectPlain();
    ASSERT_NE(view, nullptr);
    CNewWindowView* second = NewWindow();
    CNewWindowView* third = NewWindow();
    ASSERT_TRUE(second && third);
    EXPECT_EQ(Title(third), QStringLiteral("Vantri1:3 \u2013 Balance"));

    // A long session: more lines than the widget keeps, through the window's own append.
    QString expected;
    const int lines = CWindowText::kMaxVisibleLines + 5000;
    for (int i = 0; i < lines; ++i) {
        view->AppendDisplayText("line " + std::to_string(i) + "\r\n");
        expected += QStringLiteral("line %1\n").arg(i);
        if (i % 2000 == 0)
            vtest::Spin(1ms);
    }
    view->FlushDisplay();
    ASSERT_GT(view->Text().Spool().Size(), 0);
    EXPECT_TRUE(vtest::WaitUntil([&] { return EndIsShown(third->Edit()); }));

    // Select All and Copy in the third window take the spool too.
    Activate(third);
    m_frame->OnCommand(cmd::kEditSelectAll);
    m_frame->OnCommand(cmd::kEditCopy);
    EXPECT_TRUE(QApplication::clipboard()->text() == expected);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("run.txt"));
    view->SetFileChooser([&](const QString&, const QString&, const QString&) { return path; });
    m_frame->OnCommand(cmd::kFileSaveAs);
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll() == QString(expected).replace("\n", "\r\n").toLatin1());
    EXPECT_EQ(Title(view), QStringLiteral("run.txt:1 \u2013 Balance"));
    EXPECT_EQ(Title(third), QStringLiteral("run.txt:3 \u2013 Balance"));

    Activate(second);
    m_frame->OnCommand(cmd::kFileClose);
    ASSERT_TRUE(vtest::WaitUntil([&] { return m_frame->MdiArea()->subWindowList().size() == 2; }));
    EXPECT_EQ(Title(third), QStringLiteral("run.txt:2 \u2013 Balance"));

    ASSERT_TRUE(QFile::remove(m_driverPath));
    Activate(view);
    m_frame->OnCommand(cmd::kFileClose);
    ASSERT_TRUE(vtest::WaitUntil([&] { return m_frame->MdiArea()->subWindowList().isEmpty(); }));
    EXPECT_TRUE(QFile::exists(m_driverPath));
}

// The windows share one layout, which wraps at the widest window: a narrower first window scrolls
// sideways while a wider second window is open, and wraps at its own width again once it is gone.
TEST_F(NewWindowTest, LinesWrapAtTheWidestWindowAndAtTheFirstAgainOnceTheOtherIsGone)
{
    CVantrixView* view = ConnectPlain();
    ASSERT_NE(view, nullptr);
    view->parentWidget()->resize(300, 300);
    CNewWindowView* second = NewWindow();
    ASSERT_NE(second, nullptr);
    second->parentWidget()->resize(700, 300);
    view->AppendDisplayText(std::string(400, 'w') + "\r\n");
    view->FlushDisplay();
    EXPECT_TRUE(vtest::WaitUntil([&] { return view->horizontalScrollBar()->maximum() > 0; }));
    EXPECT_EQ(second->Edit()->horizontalScrollBar()->maximum(), 0);

    m_frame->OnCommand(cmd::kFileClose);
    ASSERT_TRUE(vtest::WaitUntil([&] { return m_frame->MdiArea()->subWindowList().size() == 1; }));
    EXPECT_TRUE(vtest::WaitUntil([&] { return view->horizontalScrollBar()->maximum() == 0; }));
    EXPECT_LE(view->document()->documentLayout()->documentSize().width(), view->viewport()->width());
}

} // namespace
