// The window's text: line ends as a rich-edit control shows them, lines moved out of the widget into the
// spool file still saved, copied, printed and converted, and the control-character display switched over
// the whole text.
#include "instrument/CCommView.h"
#include "instrument/CTextSpool.h"
#include "session/CTextPrinter.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/WindowServicesStub.h"

#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace {

// A text view without a window around it.
class TextView : public CCommView {
public:
    TextView()
        : CCommView(Services().app, Services().frame)
    {
    }

private:
    struct WindowServices {
        vtest::AppStateStub app;
        vtest::FrameServicesStub frame;
    };
    static WindowServices& Services()
    {
        static WindowServices services;
        return services;
    }
};

TEST(CommViewTextTest, LineEndsJoinAcrossAppendsAndEveryLineSurvivesTheWidgetBound)
{
    vtest::GuiApp();
    TextView view;
    view.AppendDisplayText("a\r");
    view.AppendDisplayText("\nb\rc\n\nd");
    EXPECT_EQ(view.DocumentText(), QStringLiteral("a\nb\nc\n\nd"));

    TextView big;
    QString expected;
    const int lines = CWindowText::kMaxVisibleLines * 5 / 4;
    for (int i = 0; i < lines; ++i) {
        big.AppendDisplayText("line " + std::to_string(i) + "\r\n");
        expected += QStringLiteral("line %1\n").arg(i);
        if (i % 1000 == 0)
            big.FlushDisplay();
    }
    EXPECT_EQ(big.DocumentText().toStdString(), expected.toStdString());
    EXPECT_LE(big.document()->blockCount(), CWindowText::kMaxVisibleBlocks + CWindowText::kTrimBlocks + 1);
    // The spool lies on disk in the cache folder, already removed from it.
    const CTextSpool& spool = big.Text().Spool();
    EXPECT_GT(spool.Size(), 0);
    EXPECT_EQ(spool.MemoryBytes(), 0) << spool.Error().toStdString();
    EXPECT_EQ(QFileInfo(spool.FilePath()).absolutePath(), CTextSpool::Folder());
    EXPECT_FALSE(QFileInfo::exists(spool.FilePath()));

    QTemporaryDir dir;
    QString error;
    ASSERT_TRUE(big.SaveText(dir.filePath("all.txt"), error)) << error.toStdString();
    QFile saved(dir.filePath("all.txt"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll().toStdString(), QString(expected).replace("\n", "\r\n").toStdString());

    // Select All and Copy take the spool too.
    big.selectAll();
    big.copy();
    EXPECT_TRUE(QApplication::clipboard()->text() == expected);
}

TEST(CommViewTextTest, ALongLineIsShortWidgetLinesButWholeInTheText)
{
    // Line ends shown as names never end a line: without a bound the widget would lay out the whole
    // received text again at every append.
    vtest::GuiApp();
    TextView view;
    QString expected;
    for (int i = 0; i < 2000; ++i) {
        view.AppendDisplayText("12.5 g<CR><LF>");
        expected += QStringLiteral("12.5 g<CR><LF>");
        if (i % 100 == 0)
            view.FlushDisplay();
    }
    view.AppendDisplayText("\r\nend");
    expected += QStringLiteral("\nend");
    EXPECT_TRUE(view.DocumentText() == expected);
    auto widgetLinesAreShort = [](const CCommView& v) {
        for (QTextBlock b = v.document()->begin(); b.isValid(); b = b.next())
            if (b.length() - 1 > CWindowText::kMaxBlockLength + 1)
                return false;
        return true;
    };
    EXPECT_TRUE(widgetLinesAreShort(view));
    view.selectAll();
    view.copy();
    EXPECT_TRUE(QApplication::clipboard()->text() == expected);
    QTemporaryDir dir;
    QString error;
    ASSERT_TRUE(view.SaveText(dir.filePath("long.txt"), error)) << error.toStdString();
    QFile saved(dir.filePath("long.txt"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll().toStdString(), QString(expected).replace("\n", "\r\n").toStdString());
    TextView opened;
    ASSERT_TRUE(opened.LoadText(dir.filePath("long.txt"), error)) << error.toStdString();
    EXPECT_TRUE(opened.DocumentText() == expected);
    EXPECT_TRUE(widgetLinesAreShort(opened));

    // Lines that each go on over two blocks: wherever the oldest blocks move out, each line stays one.
    TextView trimmed;
    QString all;
    for (int i = 0; all.size() < CWindowText::kMaxVisibleChars * 3 / 2; ++i) {
        const QString line
            = QStringLiteral("s%1 ").arg(i) + QString(5000, QLatin1Char('x')) + QLatin1Char('\n');
        trimmed.AppendDisplayText(line.toStdString());
        all += line;
    }
    EXPECT_GT(trimmed.Text().Spool().Size(), 0);
    EXPECT_TRUE(trimmed.DocumentText() == all);
    EXPECT_TRUE(widgetLinesAreShort(trimmed));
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
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());

    bar->setValue(3);
    view.AppendDisplayText("more\r\n");
    view.FlushDisplay();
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
    EXPECT_EQ(view.DocumentText(), QStringLiteral("12.5<HT>g<CR><LF>"));
    view.m_terminal.m_bShowControlChars = FALSE;
    view.RefreshControlCharacters();
    EXPECT_EQ(view.DocumentText(), QStringLiteral("12.5\tg\n"));

    // Over the spool as well, and back again.
    TextView big;
    QString shown;
    QString names;
    for (int i = 0; i < CWindowText::kMaxVisibleLines * 3 / 2; ++i) {
        big.AppendDisplayText("w" + std::to_string(i) + "\tg\r\n");
        shown += QStringLiteral("w%1\tg\n").arg(i);
        names += QStringLiteral("w%1<HT>g<CR><LF>").arg(i);
    }
    ASSERT_GT(big.DocumentText().size(), 0);
    ASSERT_GT(big.Text().Spool().Size(), 0);
    big.m_terminal.m_bShowControlChars = TRUE;
    big.RefreshControlCharacters();
    EXPECT_TRUE(big.DocumentText() == names);
    big.m_terminal.m_bShowControlChars = FALSE;
    big.RefreshControlCharacters();
    EXPECT_TRUE(big.DocumentText() == shown);
    EXPECT_GT(big.Text().Spool().Size(), 0);
}

TEST(CommViewTextTest, PrintedTextStartsAtTheHalfInchMarginsAndFillsPages)
{
    vtest::GuiApp();
    // A letter page at 100 dpi, painted as the printer would be.
    const QPageLayout layout(QPageSize(QPageSize::Letter), QPageLayout::Portrait,
        QMarginsF(0.5, 0.5, 0.5, 0.5), QPageLayout::Inch);
    const int dpi = 100;
    QImage page(layout.fullRectPixels(dpi).size(), QImage::Format_RGB32);
    page.setDotsPerMeterX(qRound(dpi / 0.0254));
    page.setDotsPerMeterY(qRound(dpi / 0.0254));
    page.fill(Qt::white);
    QPainter painter(&page);
    int newPages = 0;
    QFont font(QStringLiteral("Monospace"), 10);
    CTextPrinter printer(painter, layout.paintRectPixels(dpi), font, CTextPrinter::kDefaultTabStop, [&] {
        ++newPages;
        return true;
    });
    // Lines that reach the right margin, so that the ink shows where each side ends.
    QString text;
    for (int i = 0; i < 300; ++i)
        text += QString(200, QLatin1Char('M')) + QLatin1Char('\n');
    printer.Add(text.left(1000));
    printer.Add(QStringView(text).mid(1000));
    printer.Finish();
    painter.end();

    int left = page.width();
    int right = -1;
    int top = page.height();
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (qGray(page.pixel(x, y)) < 128) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
            }
    // Half an inch is 50 pixels; the first glyph sits a little inside its cell.
    EXPECT_GE(left, 50);
    EXPECT_LE(left, 53);
    EXPECT_GE(top, 50);
    EXPECT_LE(top, 50 + QFontMetrics(font, &page).height());
    EXPECT_LE(right, page.width() - 50);
    EXPECT_GE(right, page.width() - 50 - 2 * QFontMetrics(font, &page).horizontalAdvance(QLatin1Char('M')));
    // 300 lines that wrap to several rows each fill more than one page, and the count tells them.
    EXPECT_GT(newPages, 1);
    EXPECT_EQ(printer.Pages(), newPages + 1);
}

TEST(CommViewTextTest, PrintsTheWholeTextWithHalfInchMargins)
{
    vtest::GuiApp();
    QTemporaryDir dir;
    // The pages of a PDF printed from a window with `lines` lines.
    auto pages = [&](int lines, bool spooled) {
        TextView view;
        for (int i = 0; i < lines; ++i)
            view.AppendDisplayText("weighing " + std::to_string(i) + "\r\n");
        view.FlushDisplay();
        EXPECT_EQ(view.Text().Spool().Size() > 0, spooled);
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath("text.pdf"));
        EXPECT_TRUE(view.PrintText(printer));
        EXPECT_EQ(printer.pageLayout().margins(QPageLayout::Inch), QMarginsF(0.5, 0.5, 0.5, 0.5));
        QFile pdf(dir.filePath("text.pdf"));
        EXPECT_TRUE(pdf.open(QIODevice::ReadOnly));
        return static_cast<double>(pdf.readAll().count("/Type /Page\n"));
    };
    // Every line is printed, the spooled ones too: the pages grow with the lines.
    const int few = 8000;
    const int many = CWindowText::kMaxVisibleLines * 5 / 4;
    const double fewPages = pages(few, false);
    ASSERT_GT(fewPages, 10);
    EXPECT_NEAR(pages(many, true), fewPages * many / few, 2 + many / few);
}

} // namespace
