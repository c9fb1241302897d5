// The window's text: line ends as a rich-edit control shows them, lines moved out of the widget still
// saved, and the control-character display switched over the whole text.
#include "instrument/CCommView.h"
#include "tests/gui/GuiTestSupport.h"

#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace {

// Ignores notifications, so the text of these views changes only through the calls the tests make.
class TextView : public CCommView {
protected:
    void OnNotify(unsigned, std::uintptr_t, std::intptr_t) override { }
};

TEST(CommViewTextTest, LineEndsJoinAcrossAppendsAndEveryLineSurvivesTheWidgetBound)
{
    vtest::GuiApp();
    TextView view;
    // The CR ends one append and its LF opens the next: the pair must count as one line end, while
    // the lone CR after b and each LF after c count as one apiece.
    view.AppendDisplayText("a\r");
    view.AppendDisplayText("\nb\rc\n\nd");
    EXPECT_EQ(view.DocumentText(), QStringLiteral("a\nb\nc\n\nd"));

    TextView big;
    QString expected;
    // With the 50000 and 5000 that the figures in the next test imply, this is 65017 lines, well
    // past the 55000 at which the oldest ones leave the widget.
    const int lines = CCommView::kMaxVisibleLines + 3 * CCommView::kTrimLines + 17;
    for (int i = 0; i < lines; ++i) {
        big.AppendDisplayText("line " + std::to_string(i) + "\r\n");
        expected += QStringLiteral("line %1\n").arg(i);
        if (i % 1000 == 0)
            big.FlushDisplay();
    }
    EXPECT_EQ(big.DocumentText().toStdString(), expected.toStdString());
    // The 1 is the empty block that follows the last line end.
    EXPECT_LE(big.document()->blockCount(), CCommView::kMaxVisibleLines + CCommView::kTrimLines + 1);

    QTemporaryDir dir;
    QString error;
    ASSERT_TRUE(big.SaveText(dir.filePath("all.txt"), error)) << error.toStdString();
    QFile saved(dir.filePath("all.txt"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll().toStdString(), QString(expected).replace("\n", "\r\n").toStdString());
}

TEST(CommViewTextTest, ALongLineIsShortWidgetLinesButWholeInTheText)
{
    // Line ends shown as names never end a line: without a bound the widget would lay out the whole
    // received text again at every append.
    vtest::GuiApp();
    TextView view;
    QString expected;
    for (int i = 0; i < 2000; ++i) {
        // The names are plain characters here: 2000 times 14 makes a single line of 28000.
        view.AppendDisplayText("12.5 g<CR><LF>");
        expected += QStringLiteral("12.5 g<CR><LF>");
        if (i % 100 == 0)
            view.FlushDisplay();
    }
    view.AppendDisplayText("\r\nend");
    expected += QStringLiteral("\nend");
    EXPECT_TRUE(view.DocumentText() == expected);
    // QTextBlock::length() counts the block separator, hence the 1 taken off; one character beyond
    // kMaxLineLength is still accepted.
    auto widgetLinesAreShort = [](const CCommView& v) {
        for (QTextBlock b = v.document()->begin(); b.isValid(); b = b.next())
            if (b.length() - 1 > CCommView::kMaxLineLength + 1)
                return false;
        return true;
    };
    EXPECT_TRUE(widgetLinesAreShort(view));
    // The breaks the widget puts into the long line must not reach the clipboard.
    view.selectAll();
    view.copy();
    EXPECT_TRUE(QApplication::clipboard()->text() == expected);
    QTemporaryDir dir;
    QString error;
    ASSERT_TRUE(view.SaveText(dir.filePath("long.txt"), error)) << error.toStdString();
    QFile saved(dir.filePath("long.txt"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // replace() changes its string in place, so it works on a copy; expected is compared again
    // below.
    EXPECT_EQ(saved.readAll().toStdString(), QString(expected).replace("\n", "\r\n").toStdString());
    TextView opened;
    ASSERT_TRUE(opened.LoadText(dir.filePath("long.txt"), error)) << error.toStdString();
    EXPECT_TRUE(opened.DocumentText() == expected);
    EXPECT_TRUE(widgetLinesAreShort(opened));

    // A long line cut where the widget's oldest lines move out stays one line.
    TextView trimmed;
    QString all;
    // Flushing after each line keeps the widget's line count exact, which the figures below depend
    // on.
    auto append = [&](const QString& text) {
        trimmed.AppendDisplayText(text.toStdString());
        trimmed.FlushDisplay();
        all += text;
    };
    // Each time the widget passes kMaxVisibleLines + kTrimLines, its oldest lines down to kMaxVisibleLines
    // move out: at 55001 lines the first 5001, at 60002 the next 5001, ending with widget line 10001.
    for (int i = 0; i < 10001; ++i)
        append(QStringLiteral("s%1\n").arg(i));
    append(QString(5000, QLatin1Char('x')) + QLatin1Char('\n')); // widget lines 10001 and 10002
    // 10001 + 2 + 49998 lines and the empty last one make 60002, so the final append sets off the
    // second move.
    for (int i = 0; i < 49998; ++i)
        append(QStringLiteral("t%1\n").arg(i));
    // Had nothing moved out, 60002 blocks would be left.
    EXPECT_LT(trimmed.document()->blockCount(), 60000);
    EXPECT_TRUE(trimmed.DocumentText() == all);
}

TEST(CommViewTextTest, WindowFollowsNewLinesUnlessTheOperatorScrolledBack)
{
    vtest::GuiApp();
    TextView view;
    view.resize(300, 200);
    view.show();
    QScrollBar* bar = view.verticalScrollBar();
    for (int i = 0; i < 100; ++i) {
        view.AppendDisplayText("line " + std::to_string(i) + "\r\n");
        view.FlushDisplay();
        vtest::Spin(std::chrono::milliseconds(1));
    }
    // Without a scroll range the next check would hold trivially, as value and maximum would both
    // be 0.
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());

    bar->setValue(3);
    view.AppendDisplayText("more\r\n");
    view.FlushDisplay();
    // Gives a scroll that is still queued time to happen before the position is checked.
    vtest::Spin(std::chrono::milliseconds(10));
    EXPECT_EQ(bar->value(), 3);
}

TEST(CommViewTextTest, ControlCharacterDisplayConvertsTheWholeText)
{
    vtest::GuiApp();
    TextView view;
    view.AppendDisplayText("12.5\tg\r\n");
    view.m_terminal.m_bShowControlChars = TRUE;
    view.RefreshControlCharacters();
    // The names take the place of the line end, so no line break follows them.
    EXPECT_EQ(view.DocumentText(), QStringLiteral("12.5<HT>g<CR><LF>"));
    view.m_terminal.m_bShowControlChars = FALSE;
    view.RefreshControlCharacters();
    // Switching back must turn the pair of names into one line end again.
    EXPECT_EQ(view.DocumentText(), QStringLiteral("12.5\tg\n"));
}

TEST(CommViewTextTest, PrintsTheWholeTextWithHalfInchMargins)
{
    vtest::GuiApp();
    TextView view;
    for (int i = 0; i < 200; ++i)
        view.AppendDisplayText("weighing " + std::to_string(i) + "\r\n");
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("text.pdf"));
    view.PrintText(printer);
    // The test sets no margins itself, so they are read back from the printer after PrintText().
    EXPECT_EQ(printer.pageLayout().margins(QPageLayout::Inch), QMarginsF(0.5, 0.5, 0.5, 0.5));
    EXPECT_GT(QFileInfo(dir.filePath("text.pdf")).size(), 1000);
}

} // namespace
