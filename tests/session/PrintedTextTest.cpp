// Printouts of a window's text as they come out of Qt's printing: a PDF read back with pdftotext -bbox
// (where the first and the last glyph of each page sit), and the print preview as the user sees it. The
// instrument window's text and the terminal screen keep half an inch from every edge of the paper, and a
// tab in the instrument window's text lands where it lands on the screen.
#include "instrument/CCommView.h"
#include "session/PrintCommand.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/WindowServicesStub.h"
#include "tests/terminal/TerminalFixture.h"

#include <QImage>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextBlock>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

constexpr double kMargin = 36.0; // half an inch in PDF points

struct PdfWord {
    double xMin, yMin, xMax, yMax;
    QString text;
};

struct PdfPage {
    double width = 0, height = 0;
    std::vector<PdfWord> words; // in reading order
};

// The words of every page of a PDF with their boxes, in points from the paper's top left corner.
std::vector<PdfPage> ReadPdf(const QString& path)
{
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), { QStringLiteral("-bbox"), path, QStringLiteral("-") });
    EXPECT_TRUE(pdftotext.waitForFinished(60000)) << "pdftotext (poppler-utils) did not run";
    const QString html = QString::fromUtf8(pdftotext.readAllStandardOutput());
    static const QRegularExpression pageTag(
        QStringLiteral(R"re(<page width="([\d.]+)" height="([\d.]+)">)re"));
    static const QRegularExpression wordTag(QStringLiteral(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    std::vector<PdfPage> pages;
    for (const QString& part : html.split(QStringLiteral("</page>"))) {
        const QRegularExpressionMatch page = pageTag.match(part);
        if (!page.hasMatch())
            continue;
        PdfPage& p = pages.emplace_back();
        p.width = page.captured(1).toDouble();
        p.height = page.captured(2).toDouble();
        for (auto it = wordTag.globalMatch(part); it.hasNext();) {
            const QRegularExpressionMatch w = it.next();
            p.words.push_back({ w.captured(1).toDouble(), w.captured(2).toDouble(), w.captured(3).toDouble(),
                w.captured(4).toDouble(), w.captured(5) });
        }
    }
    return pages;
}

struct Ink {
    double left, top, right, bottom;
};

Ink InkOf(const PdfPage& page)
{
    Ink ink { page.width, page.height, 0, 0 };
    for (const PdfWord& w : page.words) {
        ink.left = std::min(ink.left, w.xMin);
        ink.top = std::min(ink.top, w.yMin);
        ink.right = std::max(ink.right, w.xMax);
        ink.bottom = std::max(ink.bottom, w.yMax);
    }
    return ink;
}

// Every page's text inside the half-inch margins, the first glyph at the top left corner inside them;
// with `full`, the ink of the first page also reaches the right and the bottom margin.
void ExpectHalfInchMargins(const std::vector<PdfPage>& pages, bool full)
{
    ASSERT_FALSE(pages.empty());
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const PdfPage& page = pages[i];
        ASSERT_FALSE(page.words.empty()) << "page " << i + 1;
        const Ink ink = InkOf(page);
        const PdfWord& first = page.words.front();
        const PdfWord& last = page.words.back();
        const double lineHeight = first.yMax - first.yMin;
        EXPECT_NEAR(first.xMin, kMargin, 1.5) << "page " << i + 1 << ": the first glyph";
        EXPECT_GE(first.yMin, kMargin - 0.5) << "page " << i + 1;
        EXPECT_LE(first.yMin, kMargin + lineHeight) << "page " << i + 1;
        EXPECT_GE(ink.left, kMargin - 0.5) << "page " << i + 1;
        EXPECT_LE(ink.right, page.width - kMargin + 0.5) << "page " << i + 1;
        EXPECT_LE(last.yMax, page.height - kMargin + 0.5) << "page " << i + 1 << ": the last glyph";
        EXPECT_LE(ink.bottom, page.height - kMargin + 0.5) << "page " << i + 1;
        if (full && i == 0) {
            EXPECT_GE(ink.right, page.width - kMargin - 2 * lineHeight) << "lines wrap at the right margin";
            EXPECT_GE(last.yMax, page.height - kMargin - 2 * lineHeight) << "a full page ends at the bottom";
        }
    }
}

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

// Where the characters of a text view's first line start on the screen, in its pixels.
double ScreenX(TextView& view, int position)
{
    QTextCursor cursor(view.document()->firstBlock());
    cursor.setPosition(position);
    return view.cursorRect(cursor).left();
}

// Two pages of weighings: a tabbed line, lines that wrap at the right margin, and lines to the end.
void FillWeighings(TextView& view)
{
    view.AppendDisplayText("Weight\t12.5 g\r\n");
    for (int i = 0; i < 6; ++i)
        view.AppendDisplayText(std::string(150, 'W') + "\r\n");
    for (int i = 0; i < 90; ++i)
        view.AppendDisplayText("weighing " + std::to_string(i) + "\r\n");
    view.AppendDisplayText("end");
    view.FlushDisplay();
}

class PrintedTextTest : public ::testing::Test {
protected:
    QPrinter& PdfPrinter(const QString& name)
    {
        m_printer.setOutputFormat(QPrinter::PdfFormat);
        m_printer.setPageSize(QPageSize(QPageSize::Letter));
        m_printer.setOutputFileName(m_dir.filePath(name));
        return m_printer;
    }

    QTemporaryDir m_dir;
    // Made after the application, as every QPrinter must be.
    const bool m_app = (vtest::GuiApp(), true);
    QPrinter m_printer { QPrinter::HighResolution };
};

TEST_F(PrintedTextTest, TheWindowsTextPrintsHalfAnInchFromTheEdgesWithTheScreensTabStops)
{
    TextView view;
    view.resize(900, 600);
    FillWeighings(view);
    ASSERT_TRUE(view.PrintText(PdfPrinter(QStringLiteral("text.pdf"))));
    const std::vector<PdfPage> pages = ReadPdf(m_printer.outputFileName());
    ASSERT_GE(pages.size(), 2u);
    ExpectHalfInchMargins(pages, true);
    EXPECT_EQ(pages.back().words.back().text, QStringLiteral("end")) << "the text printed to its end";

    // "Weight", a tab, "12.5": the gap in widths of "Weight", on the paper as on the screen.
    const std::vector<PdfWord>& words = pages.front().words;
    ASSERT_GE(words.size(), 2u);
    ASSERT_EQ(words[0].text, QStringLiteral("Weight"));
    ASSERT_EQ(words[1].text, QStringLiteral("12.5"));
    const double paper = (words[1].xMin - words[0].xMin) / (words[0].xMax - words[0].xMin);
    const double screen = (ScreenX(view, 7) - ScreenX(view, 0)) / (ScreenX(view, 6) - ScreenX(view, 0));
    EXPECT_NEAR(paper, screen, screen * 0.05) << "the tab stop differs from the screen's";
    // The printer is left as Print Setup had it, apart from the margins.
    EXPECT_FALSE(m_printer.fullPage());
    EXPECT_EQ(m_printer.pageLayout().margins(QPageLayout::Inch), QMarginsF(0.5, 0.5, 0.5, 0.5));
}

// The preview's first page drawn on the screen: the paper is the white area inside the grey, the text
// every pixel on it that is not white (also what the preview pales because it lies in the margins); the
// margins come out as half an inch of the paper's 8.5 by 11.
TEST_F(PrintedTextTest, ThePreviewShowsTheSameMargins)
{
    TextView view;
    FillWeighings(view);
    QPrintPreviewWidget preview(&PdfPrinter(QStringLiteral("unused.pdf")));
    QObject::connect(&preview, &QPrintPreviewWidget::paintRequested, &preview,
        [&view](QPrinter* printer) { view.PrintText(*printer); });
    preview.resize(900, 1000);
    preview.setViewMode(QPrintPreviewWidget::SinglePageView);
    preview.show();
    preview.updatePreview();
    ASSERT_EQ(preview.pageCount(), 2) << "the text fills two pages";
    vtest::Spin(std::chrono::milliseconds(50));
    preview.fitInView();
    vtest::Spin(std::chrono::milliseconds(50));
    const QImage shot = preview.grab().toImage();
    const auto white = [&shot](int x, int y) { return shot.pixel(x, y) == qRgb(255, 255, 255); };

    // The paper's edges: down the middle to its top, along its top row to both sides, down its left
    // margin to its bottom.
    const int middle = shot.width() / 2;
    int top = 0;
    while (top < shot.height() && !white(middle, top))
        ++top;
    ASSERT_LT(top, shot.height() / 2) << "no page in the preview";
    int left = middle;
    while (left > 0 && white(left - 1, top + 2))
        --left;
    int right = middle;
    while (right + 1 < shot.width() && white(right + 1, top + 2))
        ++right;
    int bottom = top;
    while (bottom + 1 < shot.height() && white(left + 2, bottom + 1))
        ++bottom;
    QRect ink;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            if (qGray(shot.pixel(x, y)) < 230) // the preview washes out what lies in the margins
                ink |= QRect(x, y, 1, 1);
    ASSERT_FALSE(ink.isEmpty()) << "no text on the page";
    const double perInch = (right - left + 1) / 8.5;
    EXPECT_NEAR((bottom - top + 1) / perInch, 11.0, 0.1) << "the whole letter page is in view";
    EXPECT_NEAR((ink.left() - left) / perInch, 0.5, 0.05);
    EXPECT_NEAR((ink.top() - top) / perInch, 0.5, 0.15);
    EXPECT_NEAR((right - ink.right()) / perInch, 0.5, 0.25) << "the wrapped lines end at the right margin";
    EXPECT_NEAR((bottom - ink.bottom()) / perInch, 0.5, 0.25) << "the first page ends at the bottom margin";
}

class PrintedScreenTest : public vtest::TerminalFixture { };

TEST_F(PrintedScreenTest, TheTerminalScreenPrintsHalfAnInchFromTheEdges)
{
    CTermView* view = Open();
    ASSERT_NE(view, nullptr);
    // A screen with text in its top left and bottom right corners.
    ASSERT_TRUE(m_pty.WriteMaster("\x1b[2J\x1b[HTop\x1b[24;75HBottom"));
    ASSERT_TRUE(vtest::WaitUntil([&] { return Row(view, 23).find("Bottom") != std::string::npos; }))
        << Row(view, 23);
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setOutputFileName(dir.filePath(QStringLiteral("screen.pdf")));
    ASSERT_TRUE(view->PrintScreen(printer));
    const std::vector<PdfPage> pages = ReadPdf(printer.outputFileName());
    ExpectHalfInchMargins(pages, false);
    ASSERT_FALSE(pages.empty());
    EXPECT_EQ(pages.front().words.front().text, QStringLiteral("Top"));
    EXPECT_EQ(pages.back().words.back().text, QStringLiteral("Bottom"));
    CloseAll();
}

} // namespace
