// The trend plot of the workbook window offscreen, fed through CExcel as an instrument window feeds it:
// the command and the pane, cells that are no numbers skipped, the last row read again while it is
// written, the statistics of known series on a time axis (past midnight too), zoom and drag that pause
// the following and End that resumes it, pictures of the plot's size, a printout, and a plot that goes
// on with the next workbook once its own is closed.
#include "instrument/CExcel.h"
#include "tests/support/GuiTestSupport.h"
#include "workbook/CSheetView.h"
#include "workbook/CTrendChartView.h"
#include "workbook/CTrendPlot.h"
#include "workbook/CWorkbookTab.h"
#include "workbook/CWorkbookWindow.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPrinter>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QWheelEvent>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using Point = std::pair<double, double>;

class TrendPlot : public ::testing::Test {
protected:
    void SetUp() override
    {
        vtest::GuiApp();
        m_excel = std::make_unique<CExcel>();
        ASSERT_TRUE(m_excel->Open(nullptr));
        m_excel->SetVisible(true);
        m_excel->OpenWorkbook();
        Window()->resize(1000, 760);
        Window()->TrendPlotAction()->trigger();
        ASSERT_TRUE(Plot()->isVisible());
    }
    void TearDown() override
    {
        while (CWorkbookWindow* window = CWorkbookWindow::Running()) {
            for (int i = 0; i < window->WorkbookCount(); ++i)
                window->Workbook(i)->SetModified(false);
            delete window;
        }
    }
    CWorkbookWindow* Window() const { return m_excel->Window(); }
    CTrendPlot* Plot() const { return Window()->TrendPlot(); }
    void Row(std::uint32_t row, const std::vector<std::string>& cells)
    {
        for (std::size_t c = 0; c < cells.size(); ++c) {
            if (!cells[c].empty())
                m_excel->SetCell(row, static_cast<std::uint32_t>(c + 1), cells[c]);
        }
    }
    // What the plot holds of its first series, after the rows written so far were read.
    std::vector<Point> Points(std::size_t series = 0)
    {
        QCoreApplication::processEvents();
        Plot()->Redraw();
        std::vector<Point> points;
        if (series >= Plot()->Data().SeriesCount())
            return points;
        const CPlotPoints& p = Plot()->Data().Points(series);
        for (std::size_t i = 0; i < p.Size(); ++i)
            points.emplace_back(p[i].x, p[i].y);
        return points;
    }
    QListWidgetItem* ColumnItem(int i) const
    {
        return Plot()->findChild<QListWidget*>(QString::number(CTrendPlot::kColumnsId))->item(i);
    }
    std::unique_ptr<CExcel> m_excel;
};

} // namespace

TEST_F(TrendPlot, ViewMenuAndToolbarShowThePaneWithItsNamedLabelledControls)
{
    QAction* action = Window()->TrendPlotAction();
    EXPECT_EQ(action->text(), "&Trend Plot");
    EXPECT_TRUE(action->isCheckable());
    EXPECT_TRUE(action->isChecked());
    QMenu* view = nullptr;
    for (QAction* menu : Window()->menuBar()->actions())
        view = menu->text() == "&View" ? menu->menu() : view;
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->actions().contains(action));
    EXPECT_TRUE(Window()->findChild<QToolBar*>()->actions().contains(action));

    CTrendChartView* chart = Plot()->View();
    EXPECT_EQ(chart->accessibleName(), "Trend plot");
    EXPECT_EQ(chart->objectName(), QString::number(CTrendPlot::kChartId));
    // Each edit, list and combo box is named by its label.
    std::map<int, QString> labels;
    for (QLabel* label : Plot()->findChildren<QLabel*>()) {
        if (label->buddy())
            labels[label->buddy()->objectName().toInt()] = label->text();
    }
    EXPECT_EQ(labels,
        (std::map<int, QString> { { CTrendPlot::kColumnsId, "&Columns:" },
            { CTrendPlot::kAxisId, "&X axis:" }, { CTrendPlot::kBottomId, "&Bottom:" },
            { CTrendPlot::kTopId, "&Top:" }, { CTrendPlot::kLowerId, "Lo&wer:" },
            { CTrendPlot::kUpperId, "&Upper:" } }));

    action->trigger();
    EXPECT_FALSE(Plot()->isVisible());
    EXPECT_TRUE(Window()->CurrentWorkbook()->CurrentView()->isVisible());
}

TEST_F(TrendPlot, CellsThatAreNoNumbersAreSkippedNeverDrawnAsZero)
{
    // The Balance driver's rows: weight and unit, a settling reading as one text, an empty weight.
    const std::vector<std::vector<std::string>> rows = {
        { "Weight", "Unit" },
        { "12.50", "g" },
        { "~12.47 g" },
        { "", "g" },
        { "12,48", "g" },
        { " 12.52 ", "g" },
        { "1.25e1", "g" },
        { "12.5 g" },
        { "-0.5", "g" },
    };
    for (std::size_t r = 0; r < rows.size(); ++r)
        Row(static_cast<std::uint32_t>(r + 1), rows[r]);
    EXPECT_EQ(
        Points(), (std::vector<Point> { { 2, 12.5 }, { 5, 12.48 }, { 6, 12.52 }, { 7, 12.5 }, { 9, -0.5 } }));
    // The column with numbers is offered first, chosen, and named by its first row.
    EXPECT_EQ(ColumnItem(0)->text(), "A (Weight)");
    EXPECT_EQ(ColumnItem(0)->checkState(), Qt::Checked);
    EXPECT_EQ(ColumnItem(1)->text(), "B (Unit)");
    EXPECT_EQ(Plot()->Drawn()[0].stats.min, -0.5);

    // The row being written counts as soon as its number is there, and again when it is rewritten.
    Row(10, { "", "g" });
    EXPECT_EQ(Points().size(), 5u);
    Row(10, { "13.00" });
    EXPECT_EQ(Points().back(), Point(10, 13.0));
    Row(10, { "13.25" });
    EXPECT_EQ(Points().back(), Point(10, 13.25));
    // A row before the last rewritten (a late correction) is read again with the rest.
    Row(2, { "11.00" });
    Row(11, { "14.00" });
    const std::vector<Point> after = Points();
    ASSERT_EQ(after.size(), 7u);
    EXPECT_EQ(after.front(), Point(2, 11.0));
    EXPECT_EQ(after.back(), Point(11, 14.0));

    // A second column chosen by its check box becomes a second series.
    Row(12, { "15.00", "7" });
    ColumnItem(1)->setCheckState(Qt::Checked);
    ASSERT_EQ(Plot()->Data().SeriesCount(), 2u);
    EXPECT_EQ(Points(1), (std::vector<Point> { { 12, 7 } }));
}

TEST_F(TrendPlot, StatisticsOfKnownSeriesOnATimeAxis)
{
    struct Case {
        const char* name;
        std::vector<std::string> stamps;
    };
    // y = 1, 2, 3, 4, 5 a minute apart: mean 3, SD sqrt(2.5), drift +1 per minute, in each stamp form.
    const std::vector<Case> cases = {
        { "time of day", { "14:00:00.000", "14:01:00.000", "14:02:00.000", "14:03:00.000", "14:04:00.000" } },
        { "past midnight",
            { "23:58:00.000", "23:59:00.000", "00:00:00.000", "00:01:00.000", "00:02:00.000" } },
        { "ISO 8601",
            { "2025-01-31T23:58:30.000+01:00", "2025-01-31T23:59:30.000+01:00",
                "2025-02-01T00:00:30.000+01:00", "2025-01-31T23:01:30.000Z",
                "2025-02-01T00:02:30.000+01:00" } },
        { "seconds since connecting", { "0.000", "60.000", "120.000", "180.000", "240.000" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_excel->OpenWorkbook();
        for (std::size_t r = 0; r < c.stamps.size(); ++r)
            Row(static_cast<std::uint32_t>(r + 1), { c.stamps[r], std::to_string(r + 1), "pH" });
        const std::vector<Point> points = Points();
        ASSERT_EQ(points.size(), 5u);
        EXPECT_NE(Plot()->Data().TimeAxis(), StampKind::None);
        EXPECT_EQ(Plot()->findChild<QComboBox*>(QString::number(CTrendPlot::kAxisId))->currentIndex(), 1);
        const SeriesStats& stats = Plot()->Drawn().at(0).stats;
        EXPECT_EQ(stats.n, 5u);
        EXPECT_DOUBLE_EQ(stats.mean, 3);
        EXPECT_NEAR(stats.sd, 1.5811388, 1e-6);
        EXPECT_NEAR(stats.slope * 60, 1.0, 1e-9);
        EXPECT_EQ(
            Plot()->StatisticsText(), "B (1): n 5, mean 3, SD 1.58114, min 1, max 5, drift +1 per minute");
    }

    // Limit lines: the points outside them are marked and counted; a lower limit above the upper is
    // said and marks nothing.
    auto* limits = Plot()->findChild<QCheckBox*>(QString::number(CTrendPlot::kLimitsId));
    auto* lower = Plot()->findChild<QDoubleSpinBox*>(QString::number(CTrendPlot::kLowerId));
    auto* upper = Plot()->findChild<QDoubleSpinBox*>(QString::number(CTrendPlot::kUpperId));
    limits->setChecked(true);
    lower->setValue(1.5);
    upper->setValue(4.5);
    EXPECT_EQ(Plot()->Drawn()[0].stats.outside, 2u);
    EXPECT_EQ(Plot()->Drawn()[0].outside.size(), 2u);
    EXPECT_TRUE(Plot()->StatisticsText().endsWith(", 2 outside the limits"));
    lower->setValue(5);
    upper->setValue(4);
    EXPECT_EQ(Plot()->StatusText(), "The lower limit is above the upper limit: no point is marked.");
    EXPECT_TRUE(Plot()->Drawn()[0].outside.empty());
}

TEST_F(TrendPlot, ZoomOrDragPausesTheFollowingAndEndResumesIt)
{
    std::uint32_t row = 0;
    auto write = [&](int rows) {
        for (int i = 0; i < rows; ++i, ++row)
            Row(row + 1, { std::to_string(10 + (row % 7) * 0.5) });
        Points();
    };
    write(1000);
    CTrendChartView* chart = Plot()->View();
    ASSERT_TRUE(Plot()->Following());
    const QRectF area = chart->chart()->plotArea();
    ASSERT_GT(area.width(), 100);
    // The whole series in view, as far as the newest row.
    EXPECT_EQ(Plot()->Drawn()[0].stats.n, 1000u);

    // The wheel in the middle of the plot zooms in: fewer points in view, the following stops, the
    // status says how to resume, and new rows leave the range alone.
    const QPointF middle = area.center();
    QWheelEvent wheel(middle, chart->viewport()->mapToGlobal(middle), QPoint(), QPoint(0, 360), Qt::NoButton,
        Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(chart->viewport(), &wheel);
    EXPECT_FALSE(Plot()->Following());
    EXPECT_EQ(Plot()->StatusText(), "Autoscroll paused: press End or Follow newest to resume");
    const std::size_t zoomed = Plot()->Drawn()[0].stats.n;
    EXPECT_LT(zoomed, 700u);
    EXPECT_GT(zoomed, 300u);
    write(500);
    EXPECT_EQ(Plot()->Drawn()[0].stats.n, zoomed);

    // End follows again with the zoomed span, which ends at the newest row from now on.
    QTest::keyClick(chart, Qt::Key_End);
    EXPECT_TRUE(Plot()->Following());
    EXPECT_TRUE(Plot()->StatusText().isEmpty());
    write(200);
    const std::size_t following = Plot()->Drawn()[0].stats.n;
    EXPECT_NEAR(static_cast<double>(following), static_cast<double>(zoomed), 2.0);
    EXPECT_EQ(Plot()->Data().Points(0).Back().x, 1700);
    EXPECT_EQ(Plot()->Drawn()[0].line.back().x, 1700);

    // A drag to the right shows older rows and pauses again; double-click shows everything.
    const QPoint from = middle.toPoint();
    const QPoint to = from + QPoint(static_cast<int>(area.width() / 4), 0);
    QTest::mousePress(chart->viewport(), Qt::LeftButton, Qt::NoModifier, from);
    QMouseEvent move(QEvent::MouseMove, to, chart->viewport()->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
        Qt::NoModifier);
    QApplication::sendEvent(chart->viewport(), &move);
    QTest::mouseRelease(chart->viewport(), Qt::LeftButton, Qt::NoModifier, to);
    EXPECT_FALSE(Plot()->Following());
    EXPECT_LT(Plot()->Drawn()[0].line.back().x, 1700);
    QTest::mouseDClick(chart->viewport(), Qt::LeftButton, Qt::NoModifier, from);
    EXPECT_TRUE(Plot()->Following());
    EXPECT_EQ(Plot()->Drawn()[0].stats.n, 1700u);
}

TEST_F(TrendPlot, PicturesOfThePlotsSizeCopyAndPrintout)
{
    for (std::uint32_t row = 1; row <= 200; ++row)
        Row(row, { std::to_string(row % 13), "g" });
    Points();
    const QSize size = Plot()->View()->size();
    QTemporaryDir dir;
    QString error;
    const QString png = dir.filePath("plot.png");
    ASSERT_TRUE(Plot()->SavePicture(png, error)) << error.toStdString();
    const QImage image(png);
    EXPECT_EQ(image.size(), size);
    // Something is drawn: the background, the axes and the line give several colours.
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            colours.insert(image.pixel(x, y));
    EXPECT_GT(colours.size(), 3u);
    const QString svg = dir.filePath("plot.svg");
    ASSERT_TRUE(Plot()->SavePicture(svg, error)) << error.toStdString();
    QSvgRenderer renderer(svg);
    ASSERT_TRUE(renderer.isValid());
    EXPECT_EQ(renderer.viewBox(), QRect(QPoint(0, 0), size));
    QFile svgFile(svg);
    ASSERT_TRUE(svgFile.open(QIODevice::ReadOnly));
    // Its width and height in millimetres at 96 pixels to the inch.
    const QByteArray head = svgFile.read(2000);
    EXPECT_TRUE(head.contains(QString("width=\"%1mm\"").arg(size.width() * 25.4 / 96, 0, 'g', 6).toUtf8()))
        << head.toStdString();

    // A folder that is not there: the message names the file, and nothing is left behind.
    const QString missing = dir.filePath("no/such/plot.png");
    EXPECT_FALSE(Plot()->SavePicture(missing, error));
    EXPECT_TRUE(error.startsWith(missing)) << error.toStdString();

    // The Save Image button with PNG or SVG by the chosen file's suffix.
    const QString chosen = dir.filePath("chosen.svg");
    Plot()->SetFileChooser([&](const QString&, const QString&, const QString&) { return chosen; });
    Plot()->OnSaveImage();
    EXPECT_TRUE(QSvgRenderer(chosen).isValid());

    Plot()->OnCopy();
    EXPECT_EQ(QApplication::clipboard()->image().size(), size);

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("plot.pdf"));
    ASSERT_TRUE(Plot()->Print(printer));
    EXPECT_EQ(printer.pageLayout().margins(QPageLayout::Inch), QMarginsF(0.5, 0.5, 0.5, 0.5));
    QFile pdf(printer.outputFileName());
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.read(5) == "%PDF-");
    EXPECT_GT(pdf.size(), 2000);
}

TEST_F(TrendPlot, ThePlotGoesOnWithTheNextWorkbookWhenItsOwnIsClosed)
{
    Row(1, { "1" });
    Row(2, { "2" });
    EXPECT_EQ(Points().size(), 2u);
    CWorkbookTab* first = m_excel->Workbook();
    first->SetModified(false);
    ASSERT_TRUE(Window()->CloseWorkbook(first));
    QCoreApplication::processEvents();
    Plot()->Redraw();
    EXPECT_EQ(Plot()->Sheet(), nullptr);
    EXPECT_EQ(Plot()->StatusText(), "No worksheet to plot: start or open a workbook.");
    EXPECT_EQ(Plot()->Data().PointCount(), 0u);

    m_excel->OpenWorkbook();
    EXPECT_EQ(Plot()->Sheet(), m_excel->Workbook()->Model(0));
    for (std::uint32_t row = 1; row <= 3; ++row)
        Row(row, { std::to_string(row * 10) });
    EXPECT_EQ(Points(), (std::vector<Point> { { 1, 10 }, { 2, 20 }, { 3, 30 } }));

    // The plot keeps to the sheet shown: another workbook chosen, and back.
    CWorkbookTab* second = m_excel->Workbook();
    m_excel->OpenWorkbook();
    Row(1, { "5" });
    EXPECT_EQ(Points(), (std::vector<Point> { { 1, 5 } }));
    Window()->SetCurrentWorkbook(second);
    EXPECT_EQ(Points().size(), 3u);
}
