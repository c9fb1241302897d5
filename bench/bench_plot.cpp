// The trend plot of the workbook window against plain baselines of the same run:
//  1. Redrawing 1,000,000 rows of one series (decimated to two points a pixel column, handed to the
//     chart and painted), against a plain min/max loop over the same values in a vector and a QPainter
//     polyline of the result on an image of the plot's size (target: <= 50 ms a redraw).
//  2. The plot's memory for those points beyond the sheet's own cells (target: <= 16 bytes a point),
//     by its own count and by the heap's.
//  3. The flood of the workbook benchmark (1,000,000 rows of 3 cells, 1,000 rows a turn of the event
//     loop) into the window with the plot shown, against the same window without it (its grid as tall
//     in both): time for all rows (target: <= 1.5x) and the longest stall of the event loop (target:
//     <= 50 ms).
// QT_QPA_PLATFORM=offscreen is set when unset.
#include "tests/support/GuiTestSupport.h"
#include "workbook/CTrendChartView.h"
#include "workbook/CTrendPlot.h"
#include "workbook/CWorkbookTab.h"
#include "workbook/CWorkbookWindow.h"

#include <QAction>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QPolygonF>
#include <QTimer>

#include <malloc.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kRows = 1000000;
constexpr std::uint32_t kColumns = 3;
constexpr std::uint32_t kBatch = 1000; // rows per event-loop turn, as in the workbook benchmark
constexpr int kRedraws = 20;

using Row = std::array<std::string, kColumns>;

// A balance's weighings, as in the workbook benchmark: a number, its unit and a sample id.
std::vector<Row> MakeRows()
{
    std::vector<Row> rows(kRows);
    char buffer[32];
    for (std::uint32_t r = 0; r < kRows; ++r) {
        std::snprintf(buffer, sizeof buffer, "%.4f", 100.0 + (r % 100000) * 0.0137);
        rows[r][0] = buffer;
        rows[r][1] = "g";
        std::snprintf(buffer, sizeof buffer, "S%07u", r);
        rows[r][2] = buffer;
    }
    return rows;
}

CWorkbookWindow* NewWindow(bool plot)
{
    auto* window = new CWorkbookWindow();
    window->resize(1000, 760);
    window->show();
    CWorkbookTab* workbook = window->NewWorkbook();
    QCoreApplication::processEvents();
    if (plot) {
        // The window grows by the plot, so that the grid keeps the rows it paints without it.
        const int gridHeight = workbook->height();
        window->TrendPlotAction()->trigger();
        QCoreApplication::processEvents();
        window->resize(window->width(), window->height() + gridHeight - workbook->height());
        QCoreApplication::processEvents();
    }
    return window;
}

void Close(CWorkbookWindow* window)
{
    for (int i = 0; i < window->WorkbookCount(); ++i)
        window->Workbook(i)->SetModified(false);
    delete window;
    QCoreApplication::processEvents();
}

double Ms(qint64 ns)
{
    return static_cast<double>(ns) / 1e6;
}

// The plain baseline of a redraw: min/max per pixel column over the values, and a polyline of them.
double PlainRedraw(const std::vector<double>& values, QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    const int columns = size.width();
    QElapsedTimer timer;
    timer.start();
    std::vector<double> low(static_cast<std::size_t>(columns), std::numeric_limits<double>::infinity());
    std::vector<double> high(static_cast<std::size_t>(columns), -std::numeric_limits<double>::infinity());
    const double scale = static_cast<double>(columns) / static_cast<double>(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        const auto c
            = std::min<std::size_t>(static_cast<std::size_t>(static_cast<double>(i) * scale), low.size() - 1);
        low[c] = std::min(low[c], values[i]);
        high[c] = std::max(high[c], values[i]);
    }
    double lo = *std::min_element(low.begin(), low.end());
    double hi = *std::max_element(high.begin(), high.end());
    QPolygonF line;
    for (int c = 0; c < columns; ++c) {
        const auto i = static_cast<std::size_t>(c);
        line << QPointF(c, size.height() * (hi - low[i]) / (hi - lo))
             << QPointF(c, size.height() * (hi - high[i]) / (hi - lo));
    }
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.drawPolyline(line);
    painter.end();
    return Ms(timer.nsecsElapsed());
}

struct Flood {
    double seconds = 0;
    double longestStallMs = 0;
    bool complete = false;
};

// The rows into a new window, a batch a turn, as fast as the event loop takes them.
Flood RunFlood(const std::vector<Row>& rows, bool plot)
{
    CWorkbookWindow* window = NewWindow(plot);
    CWorkbookTab* workbook = window->CurrentWorkbook();
    QElapsedTimer clock;
    clock.start();
    qint64 lastTick = clock.nsecsElapsed();
    qint64 longestStall = 0;
    QTimer heartbeat;
    QObject::connect(&heartbeat, &QTimer::timeout, &heartbeat, [&] {
        const qint64 now = clock.nsecsElapsed();
        longestStall = std::max(longestStall, now - lastTick);
        lastTick = now;
    });
    std::uint32_t written = 0;
    QTimer feeder;
    QObject::connect(&feeder, &QTimer::timeout, &feeder, [&] {
        for (std::uint32_t end = std::min(kRows, written + kBatch); written < end; ++written)
            for (std::uint32_t c = 0; c < kColumns; ++c)
                workbook->SetCell(0, written + 1, c + 1, rows[written][c]);
        if (written == kRows)
            feeder.stop();
    });
    const qint64 begin = clock.nsecsElapsed();
    heartbeat.start(5);
    feeder.start(0);
    vtest::WaitUntil([&] { return written == kRows; }, std::chrono::minutes(10));
    // The last rows drawn too.
    vtest::Spin(std::chrono::milliseconds(150));
    heartbeat.stop();
    Flood flood;
    flood.seconds = static_cast<double>(clock.nsecsElapsed() - begin) / 1e9 - 0.15;
    flood.longestStallMs = Ms(longestStall);
    flood.complete = written == kRows && (!plot || window->TrendPlot()->Data().PointCount() == kRows);
    Close(window);
    return flood;
}

} // namespace

int main()
{
    vtest::GuiApp();
    const std::vector<Row> rows = MakeRows();

    // 1. and 2. A window whose sheet holds the rows, the plot turned on over them.
    CWorkbookWindow* window = NewWindow(false);
    CWorkbookTab* workbook = window->CurrentWorkbook();
    for (std::uint32_t r = 0; r < kRows; ++r)
        for (std::uint32_t c = 0; c < kColumns; ++c)
            workbook->SetCell(0, r + 1, c + 1, rows[r][c]);
    QCoreApplication::processEvents();
    const std::size_t heapBefore = mallinfo2().uordblks;
    window->TrendPlotAction()->trigger();
    CTrendPlot* plot = window->TrendPlot();
    QElapsedTimer timer;
    timer.start();
    plot->Redraw();
    const double firstRead = Ms(timer.nsecsElapsed());
    const std::size_t heapAfter = mallinfo2().uordblks;
    const std::size_t points = plot->Data().PointCount();
    if (points != kRows) {
        std::fprintf(stderr, "the plot holds %zu points of %u rows\n", points, kRows);
        return 1;
    }
    CTrendChartView* view = plot->View();
    double redraw = 1e9;
    for (int i = 0; i < kRedraws; ++i) {
        timer.restart();
        plot->Redraw();
        QCoreApplication::processEvents();
        view->viewport()->repaint();
        redraw = std::min(redraw, Ms(timer.nsecsElapsed()));
    }
    std::vector<double> values;
    values.reserve(kRows);
    for (const Row& row : rows)
        values.push_back(std::stod(row[0]));
    double plain = 1e9;
    for (int i = 0; i < kRedraws; ++i)
        plain = std::min(plain, PlainRedraw(values, view->viewport()->size()));
    std::printf("redraw 1,000,000 rows of one series (plot %dx%d)\n", view->width(), view->height());
    std::printf("  plain min/max + polyline  %.1f ms\n", plain);
    std::printf("  trend plot                %.1f ms (target <= 50)\n", redraw);
    std::printf("  ratio plot/plain          %.2f\n", redraw / plain);
    std::printf(
        "  first read of the sheet   %.0f ms at once (the window reads 200,000 rows a turn)\n", firstRead);
    std::printf("plot memory for 1,000,000 points\n");
    std::printf("  by its count              %.2f bytes a point (target <= 16)\n",
        static_cast<double>(plot->MemoryBytes()) / static_cast<double>(points));
    std::printf("  by the heap               %.2f bytes a point (target <= 16)\n",
        static_cast<double>(heapAfter - std::min(heapAfter, heapBefore)) / static_cast<double>(points));
    Close(window);

    // 3. The flood without and with the plot, alternately; the faster of two runs each.
    Flood off;
    Flood on;
    off.seconds = on.seconds = 1e9;
    bool complete = true;
    for (int repeat = 0; repeat < 2; ++repeat) {
        for (const bool shown : { false, true }) {
            const Flood run = RunFlood(rows, shown);
            complete = complete && run.complete;
            Flood& best = shown ? on : off;
            best.seconds = std::min(best.seconds, run.seconds);
            best.longestStallMs = std::max(best.longestStallMs, run.longestStallMs);
        }
    }
    std::printf("flood of 1,000,000 rows of 3 cells, %u rows a turn\n", kBatch);
    std::printf(
        "  without the plot          %.2f s, longest stall %.1f ms\n", off.seconds, off.longestStallMs);
    std::printf("  with the plot             %.2f s, longest stall %.1f ms (target <= 50)\n", on.seconds,
        on.longestStallMs);
    std::printf("  ratio with/without        %.2f (target <= 1.5)\n", on.seconds / off.seconds);
    return complete ? 0 : 2;
}
