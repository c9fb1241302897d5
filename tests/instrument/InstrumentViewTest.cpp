// What the operator sees of a connected instrument window and does with the keyboard, on a real pty: the
// text that follows new lines whatever happens above or in it, text that can be selected and copied
// while it cannot be edited, the strings the script did not rewrite (counted, shown dimmed on request,
// never in the worksheet), and Ctrl+F1 to Ctrl+F8 in instrument and terminal windows.
#include "app/CFunctionKeyBar.h"
#include "editors/CPropertyPage.h"
#include "instrument/CExcel.h"
#include "terminal/CPdqcomm.h"
#include "terminal/CTermView.h"
#include "tests/support/FrameFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QToolButton>

namespace {

using namespace std::chrono_literals;

class InstrumentViewTest : public vtest::FrameFixture {
protected:
    // Plain lines "<prefix> 0" to "<prefix> count-1", and what the window shows of them.
    static std::string Lines(const std::string& prefix, int count)
    {
        std::string lines;
        for (int i = 0; i < count; ++i)
            lines += prefix + " " + std::to_string(i) + "\r";
        return lines;
    }

    // The end of the text is on screen: the place after the last character lies inside the viewport.
    static bool EndIsShown(CVantrixView* view)
    {
        QTextCursor end(view->document());
        end.movePosition(QTextCursor::End);
        const QRect caret = view->cursorRect(end);
        return caret.top() >= 0 && caret.bottom() <= view->viewport()->height();
    }

    void Options(const std::function<void(CPropSheet&)>& act)
    {
        etest::ModalSheet sheet(act);
        m_frame->OnCommand(cmd::kOptions);
        ASSERT_TRUE(sheet.Ran());
    }
};

// A view at the end stays at the end: after a connect warning appeared above the text (the viewport
// shrinks by the message bar), after it was dismissed, and after the control-character display was
// switched (the whole text is laid out anew).
TEST_F(InstrumentViewTest, TheTextFollowsNewLinesWhateverHappensAboveOrInIt)
{
    CVantrixView* view = Connect([](vtest::InstrumentRecords& r) {
        r.script.m_bRegisteredInputStrings = FALSE;
        r.terminal.m_bReceiveCrLf = FALSE;
    });
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(m_pty.WriteMaster(Lines("first", 200)));
    ASSERT_TRUE(
        vtest::WaitUntil([&] { return view->DocumentText().endsWith(QStringLiteral("first 199\n")); }));
    ASSERT_TRUE(vtest::WaitUntil([&] { return EndIsShown(view); }));

    struct Change {
        const char* what;
        std::function<void()> act;
    };
    const Change changes[] = {
        { "a warning of the connect above the text",
            [&] {
                // Even parity, which a pty does not keep: the port opens with a warning.
                Options([](CPropSheet& sheet) {
                    sheet.Tabs()->setCurrentIndex(1);
                    sheet.GetPage(1)->findChild<QRadioButton*>("3020")->click();
                    sheet.OkButton()->click();
                });
                ASSERT_TRUE(view->ConnectionPanel().Messages()->HasMessage());
            } },
        { "the warning dismissed",
            [&] {
                view->ConnectionPanel().Messages()->DismissButton()->click();
                ASSERT_FALSE(view->ConnectionPanel().Messages()->isVisible());
            } },
        { "control characters shown",
            [&] {
                Options([](CPropSheet& sheet) {
                    sheet.Tabs()->setCurrentIndex(2);
                    sheet.GetPage(2)->findChild<QCheckBox*>("3048")->setChecked(true);
                    sheet.OkButton()->click();
                });
            } },
    };
    int round = 0;
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        change.act();
        vtest::Spin(50ms);
        const std::string prefix = "after" + std::to_string(round++);
        ASSERT_TRUE(m_pty.WriteMaster(Lines(prefix, 60)));
        const QString last = QString::fromStdString(prefix + " 59");
        ASSERT_TRUE(vtest::WaitUntil([&] {
            view->FlushDisplay();
            return view->DocumentText().contains(last);
        }));
        EXPECT_TRUE(vtest::WaitUntil([&] { return EndIsShown(view); }));
        EXPECT_EQ(view->verticalScrollBar()->value(), view->verticalScrollBar()->maximum());
    }

    // Scrolled back by the operator, the view stays where it is; scrolled to the end, it follows again.
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum() / 2);
    const int back = view->verticalScrollBar()->value();
    ASSERT_TRUE(m_pty.WriteMaster(Lines("later", 60)));
    ASSERT_TRUE(vtest::WaitUntil([&] { return view->DocumentText().contains(QStringLiteral("later 59")); }));
    vtest::Spin(50ms);
    EXPECT_EQ(view->verticalScrollBar()->value(), back);
    EXPECT_FALSE(EndIsShown(view));
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
    ASSERT_TRUE(m_pty.WriteMaster(Lines("last", 60)));
    ASSERT_TRUE(vtest::WaitUntil([&] { return view->DocumentText().contains(QStringLiteral("last 59")); }));
    EXPECT_TRUE(vtest::WaitUntil([&] { return EndIsShown(view); }));
    CloseWindow(view);
}

// Connected, the text takes no typing and no cut or paste, but a word can be selected with the mouse and
// copied, and Select All (Ctrl+A or the Edit command) with Copy takes the whole text.
TEST_F(InstrumentViewTest, TheTextOfAConnectedWindowIsSelectableAndCopyable)
{
    CVantrixView* view = Connect();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(m_pty.WriteMaster("S  12 g\r\nD  3.0\r\n"));
    ASSERT_TRUE(vtest::WaitUntil([&] { return view->DocumentText() == QStringLiteral("12\tg\n~3.0\n"); }));
    ASSERT_FALSE(view->IsViewEnabled());
    EXPECT_FALSE(m_frame->UpdateCommand(cmd::kEditCopy).enabled);

    const QRect first = view->cursorRect(QTextCursor(view->document()));
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, first.center() + QPoint(4, 0));
    EXPECT_EQ(view->textCursor().selectedText(), QStringLiteral("12"));
    EXPECT_TRUE(m_frame->UpdateCommand(cmd::kEditCopy).enabled);
    EXPECT_FALSE(m_frame->UpdateCommand(cmd::kEditCut).enabled);
    EXPECT_FALSE(m_frame->UpdateCommand(cmd::kEditPaste).enabled);
    m_frame->OnCommand(cmd::kEditCopy);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("12"));

    // Select All, from the keyboard and as the Edit command.
    view->setFocus();
    QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("12\tg\n~3.0\n"));
    QApplication::clipboard()->clear();
    view->moveCursor(QTextCursor::End);
    ASSERT_TRUE(m_frame->UpdateCommand(cmd::kEditSelectAll).enabled);
    m_frame->OnCommand(cmd::kEditSelectAll);
    m_frame->OnCommand(cmd::kEditCopy);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("12\tg\n~3.0\n"));

    // Still read-only: typed characters neither change the text nor reach the line.
    QTest::keyClicks(view, QStringLiteral("xy"));
    QTest::keyClick(view, Qt::Key_Delete);
    EXPECT_EQ(view->DocumentText(), QStringLiteral("12\tg\n~3.0\n"));
    EXPECT_EQ(m_pty.ReadMasterAvailable(200ms), "");
    CloseWindow(view);
}

// The balance sends lines that no input string begins with among its weighings: the connection bar
// counts them from the first one, Extras > Show Unmatched Strings puts them into the text, dimmed, in
// the order they came, and the worksheet gets the weighings alone.
TEST_F(InstrumentViewTest, StringsThatMatchNoInputStringAreCountedAndShownDimmedOnRequest)
{
    CVantrixView* view = Connect([](vtest::InstrumentRecords& r) { r.driver.m_bExcel = TRUE; });
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->Excel(), nullptr);
    CConnectionBar* bar = view->ConnectionPanel().Bar();
    EXPECT_FALSE(bar->Text().contains(QLatin1String("input string"))) << bar->Text().toStdString();

    ASSERT_TRUE(m_pty.WriteMaster("S  1.0 g\r\nX 1\r\n"));
    ASSERT_TRUE(vtest::WaitUntil([&] { return bar->Text().contains(QLatin1String("1 string matched")); }))
        << bar->Text().toStdString();
    EXPECT_TRUE(bar->Text().endsWith(QStringLiteral("1 string matched no input string")))
        << bar->Text().toStdString();
    EXPECT_EQ(view->DocumentText(), QStringLiteral("1.0\tg\n"));

    m_frame->OnCommand(cmd::kShowUnmatched);
    EXPECT_EQ(m_frame->UpdateCommand(cmd::kShowUnmatched).checked, std::optional<bool>(true));
    ASSERT_TRUE(m_pty.WriteMaster("#garbage\r\nS  2.0 g\r\nX 3\r\n"));
    ASSERT_TRUE(vtest::WaitUntil([&] { return bar->Text().contains(QLatin1String("3 strings matched")); }))
        << bar->Text().toStdString();
    EXPECT_TRUE(bar->Text().endsWith(QStringLiteral("3 strings matched no input string")))
        << bar->Text().toStdString();
    ASSERT_TRUE(vtest::WaitUntil([&] {
        return view->DocumentText() == QStringLiteral("1.0\tg\n#garbage\n2.0\tg\nX 3\n");
    })) << view->DocumentText().toStdString();

    // Dimmed where the script did not rewrite, as usual where it did.
    const QColor dimmed = view->palette().color(QPalette::Disabled, QPalette::Text);
    QMap<QString, bool> isDimmed;
    for (QTextBlock block = view->document()->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            for (const QString& line : fragment.text().split(QChar::LineSeparator, Qt::SkipEmptyParts))
                isDimmed[line] = fragment.charFormat().foreground().color() == dimmed
                    && fragment.charFormat().foreground().style() != Qt::NoBrush;
        }
    EXPECT_EQ(isDimmed.value(QStringLiteral("#garbage")), true);
    EXPECT_EQ(isDimmed.value(QStringLiteral("X 3")), true);
    EXPECT_EQ(isDimmed.value(QStringLiteral("2.0\tg")), false);

    CWorkbookTab* workbook = view->Excel()->Workbook();
    EXPECT_EQ(Cell(workbook, 1, 1), QStringLiteral("1.0"));
    EXPECT_EQ(Cell(workbook, 2, 1), QStringLiteral("2.0"));
    EXPECT_EQ(workbook->Data().Sheet(0).CellCount(), 4u);

    m_frame->OnCommand(cmd::kShowUnmatched);
    ASSERT_TRUE(m_pty.WriteMaster("X 4\r\nS  5.0 g\r\n"));
    ASSERT_TRUE(vtest::WaitUntil([&] {
        return view->DocumentText().endsWith(QStringLiteral("X 3\n5.0\tg\n"));
    })) << view->DocumentText().toStdString();
    EXPECT_TRUE(bar->Text().endsWith(QStringLiteral("4 strings matched no input string")));
    CloseWindow(view);
}

// Ctrl+F1 to Ctrl+F8 press the bar's eight keys in the window that has the focus, instrument or
// terminal, each sending its own command; each button names its key and says what it sends.
TEST_F(InstrumentViewTest, CtrlF1ToF8PressTheKeysInInstrumentAndTerminalWindows)
{
    CVantrixView* view = Connect([](vtest::InstrumentRecords& r) {
        r.keys.PadKeys();
        for (int k = 0; k < 8; ++k) {
            r.keys.m_arrNames[static_cast<std::size_t>(k)] = "Key&" + std::to_string(k + 1);
            r.keys.m_arrCommands[static_cast<std::size_t>(k)] = "K" + std::to_string(k + 1) + "\r";
        }
    });
    ASSERT_NE(view, nullptr);
    CFunctionKeyBar* keys = m_frame->KeyBar();
    EXPECT_EQ(keys->Button(3049)->text(), QStringLiteral("F2 Key&&2"));
    EXPECT_TRUE(keys->Button(3049)->toolTip().contains(QStringLiteral("K2<CR>")))
        << keys->Button(3049)->toolTip().toStdString();

    m_frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_frame));
    view->setFocus();
    for (int k = 0; k < 8; ++k) {
        SCOPED_TRACE(k + 1);
        QTest::keyClick(view, static_cast<Qt::Key>(Qt::Key_F1 + k), Qt::ControlModifier);
        EXPECT_EQ(m_pty.ReadMaster(3, 2s), "K" + std::to_string(k + 1) + "\r");
    }
    CloseWindow(view);

    // A terminal window: the screen control has the focus and takes most keys for the line.
    const QString terminalDriver = QString::fromStdString((Drivers() / "Vt100.drv").string());
    ASSERT_TRUE(vtest::WriteVt100Driver(terminalDriver.toStdString(), m_pty.SlavePath(), [](auto& r) {
        r.keys.PadKeys();
        r.keys.m_arrNames[4] = "Five";
        r.keys.m_arrCommands[4] = "T5\r";
        r.keys.m_bShowKeys = TRUE;
    }));
    m_frame->SetFileChooser([&](const QString&, const QString&, const QString&) { return terminalDriver; });
    m_frame->OnCommand(cmd::kTerminalEmulation);
    auto* terminal = qobject_cast<CTermView*>(m_frame->MdiArea()->currentSubWindow()->widget());
    ASSERT_NE(terminal, nullptr);
    terminal->Control()->setFocus();
    QTest::keyClick(terminal->Control(), Qt::Key_F5, Qt::ControlModifier);
    EXPECT_EQ(m_pty.ReadMaster(3, 2s), "T5\r");
    m_frame->MdiArea()->closeAllSubWindows();
    vtest::WaitUntil([&] { return m_frame->MdiArea()->subWindowList().isEmpty(); });
}

} // namespace
