// The workbook against plain baselines of the same run:
//  1. 1,000,000 rows of 3 cells into the workbook's cell store, against appending the same strings to a
//     std::vector<std::string> (target: >= 0.5x its rate), and the memory the store holds.
//  2. Saving those rows as .xlsx (written beside the target, read back and synced before it replaces
//     the old file), against a plain libxlsxwriter loop writing the same cells with the same options
//     (target: >= 0.5x).
//  3. The same rows through CExcel into the workbook window shown offscreen, a batch per turn of the
//     event loop as received data arrives: rows per second in the last block against the first
//     (target: >= 0.5x), and the longest stall of the event loop (target: < 100 ms).
//  4. Closing a workbook window after a screen reader's walk of a 400-row grid (an accessible interface
//     for every cell and header, through Qt's own accessibility API), against closing it unwalked
//     (target: < 1 s).
// Peak memory of the process is printed at the end. QT_QPA_PLATFORM=offscreen is set when unset.
#include "instrument/CExcel.h"
#include "sheet/CWorkbookData.h"
#include "sheet/CellNumber.h"
#include "sheet/XlsxWriter.h"
#include "tests/support/GuiTestSupport.h"
#include "workbook/CSheetView.h"
#include "workbook/CWorkbookTab.h"
#include "workbook/CWorkbookWindow.h"

#include <QAccessible>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <xlsxwriter.h>

#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kRows = 1000000;
constexpr std::uint32_t kColumns = 3;
constexpr std::uint32_t kBatch = 1000; // rows per event-loop turn in the window
constexpr std::uint32_t kBlock = 50000; // rows per rate measurement in the window
constexpr int kRepeats = 3;

using Row = std::array<std::string, kColumns>;

// A balance's weighings: a number, its unit and a sample id.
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

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double PeakMb()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Milliseconds that closing a workbook window of 400 rows takes, after a walk of every cell or without.
double CloseAfterWalk(bool walk)
{
    auto* window = new CWorkbookWindow();
    window->show();
    CWorkbookTab* workbook = window->NewWorkbook();
    for (std::uint32_t row = 1; row <= 400; ++row) {
        workbook->SetCell(0, row, 1, std::to_string(row) + ".5");
        workbook->SetCell(0, row, 2, "g");
    }
    QCoreApplication::processEvents();
    if (walk) {
        QAccessibleInterface* grid = QAccessible::queryAccessibleInterface(workbook->View(0));
        for (int i = 0; i < grid->childCount(); ++i)
            grid->child(i)->text(QAccessible::Name);
    }
    workbook->SetModified(false);
    QElapsedTimer timer;
    timer.start();
    delete window;
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

bool PlainXlsx(const std::vector<Row>& rows, const std::vector<std::array<double, kColumns>>& numbers,
    const std::vector<std::array<bool, kColumns>>& numeric, const std::string& path)
{
    lxw_workbook_options options {};
    options.constant_memory = LXW_TRUE;
    lxw_workbook* workbook = workbook_new_opt(path.c_str(), &options);
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, "Sheet1");
    for (std::uint32_t r = 0; r < kRows; ++r) {
        for (std::uint32_t c = 0; c < kColumns; ++c) {
            if (numeric[r][c])
                worksheet_write_number(sheet, r, static_cast<lxw_col_t>(c), numbers[r][c], nullptr);
            else
                worksheet_write_string(sheet, r, static_cast<lxw_col_t>(c), rows[r][c].c_str(), nullptr);
        }
    }
    return workbook_close(workbook) == LXW_NO_ERROR;
}

} // namespace

int main()
{
    vtest::GuiApp();
    const std::vector<Row> rows = MakeRows();
    QTemporaryDir dir;

    // 1. The cell store against a vector of strings.
    double plainAppend = 1e9;
    double storeAppend = 1e9;
    std::size_t storeBytes = 0;
    CWorkbookData data;
    for (int repeat = 0; repeat < kRepeats; ++repeat) {
        {
            auto start = std::chrono::steady_clock::now();
            std::vector<std::string> strings;
            for (const Row& row : rows)
                for (const std::string& cell : row)
                    strings.push_back(cell);
            plainAppend = std::min(plainAppend, Seconds(start));
            if (strings.size() != std::size_t(kRows) * kColumns)
                return 1;
        }
        data = CWorkbookData();
        data.AddSheet();
        auto start = std::chrono::steady_clock::now();
        for (std::uint32_t r = 0; r < kRows; ++r)
            for (std::uint32_t c = 0; c < kColumns; ++c)
                data.SetCell(0, r + 1, c + 1, rows[r][c]);
        storeAppend = std::min(storeAppend, Seconds(start));
        storeBytes = data.MemoryBytes();
    }
    std::printf("append 1,000,000 rows of 3 cells\n");
    std::printf("  vector<string>           %.0f rows/s\n", kRows / plainAppend);
    std::printf("  cell store               %.0f rows/s\n", kRows / storeAppend);
    std::printf("  ratio store/vector       %.2f (target >= 0.5)\n", plainAppend / storeAppend);
    std::printf("  store holds              %.1f MB for %zu cells (%.1f bytes a cell)\n", storeBytes / 1e6,
        data.CellCount(), static_cast<double>(storeBytes) / static_cast<double>(data.CellCount()));

    // 2. Saving as .xlsx against a plain libxlsxwriter loop.
    std::vector<std::array<double, kColumns>> numbers(kRows);
    std::vector<std::array<bool, kColumns>> numeric(kRows);
    for (std::uint32_t r = 0; r < kRows; ++r)
        for (std::uint32_t c = 0; c < kColumns; ++c)
            numeric[r][c] = ParseCellNumber(rows[r][c], numbers[r][c]);
    double plainSave = 1e9;
    double storeSave = 1e9;
    for (int repeat = 0; repeat < 2; ++repeat) {
        auto start = std::chrono::steady_clock::now();
        if (!PlainXlsx(rows, numbers, numeric, dir.filePath("plain.xlsx").toStdString()))
            return 1;
        plainSave = std::min(plainSave, Seconds(start));
        start = std::chrono::steady_clock::now();
        std::string error;
        if (!SaveXlsx(data, dir.filePath("store.xlsx").toStdString(), error)) {
            std::fprintf(stderr, "save failed: %s\n", error.c_str());
            return 1;
        }
        storeSave = std::min(storeSave, Seconds(start));
    }
    std::printf("save 1,000,000 rows as .xlsx\n");
    std::printf("  plain libxlsxwriter      %.2f s\n", plainSave);
    std::printf("  workbook                 %.2f s\n", storeSave);
    std::printf("  ratio workbook/plain     %.2f (target >= 0.5)\n", plainSave / storeSave);
    data = CWorkbookData();

    // 3. The window, a batch of rows per turn of the event loop.
    CExcel excel;
    if (!excel.Open(nullptr))
        return 1;
    excel.SetVisible(true);
    excel.OpenWorkbook();
    excel.Window()->resize(900, 700);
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
    std::vector<qint64> blockEnds;
    std::uint32_t written = 0;
    QTimer feeder;
    QObject::connect(&feeder, &QTimer::timeout, &feeder, [&] {
        for (std::uint32_t end = std::min(kRows, written + kBatch); written < end; ++written)
            for (std::uint32_t c = 0; c < kColumns; ++c)
                excel.SetCell(written + 1, c + 1, rows[written][c]);
        if (written % kBlock == 0)
            blockEnds.push_back(clock.nsecsElapsed());
        if (written == kRows)
            feeder.stop();
    });
    const qint64 begin = clock.nsecsElapsed();
    heartbeat.start(5);
    feeder.start(0);
    vtest::WaitUntil([&] { return written == kRows; }, std::chrono::minutes(10));
    vtest::Spin(std::chrono::milliseconds(50));
    heartbeat.stop();
    if (written != kRows || blockEnds.size() < 2) {
        std::fprintf(stderr, "the window took only %u rows\n", written);
        return 1;
    }
    const double firstRate = kBlock / (static_cast<double>(blockEnds.front() - begin) / 1e9);
    const double lastRate
        = kBlock / (static_cast<double>(blockEnds.back() - blockEnds[blockEnds.size() - 2]) / 1e9);
    CWorkbookTab* workbook = excel.Workbook();
    std::printf("window offscreen, %u rows a turn\n", kBatch);
    std::printf("  first 50,000 rows        %.0f rows/s\n", firstRate);
    std::printf("  last 50,000 rows         %.0f rows/s\n", lastRate);
    std::printf("  ratio last/first         %.2f (target >= 0.5)\n", lastRate / firstRate);
    std::printf(
        "  longest event-loop stall %.1f ms (target < 100)\n", static_cast<double>(longestStall) / 1e6);
    std::printf("  rows shown               %d\n", workbook->Model(0)->rowCount());
    std::printf("peak memory                %.0f MB\n", PeakMb());
    const bool complete = workbook->Model(0)->rowCount() == static_cast<int>(kRows);
    workbook->SetModified(false);
    excel.Window()->close();
    vtest::Spin(std::chrono::milliseconds(20));

    // 4. The window closed after an accessibility walk of its grid.
    QAccessible::setActive(true);
    double plainClose = 1e9;
    double walkedClose = 1e9;
    for (int repeat = 0; repeat < kRepeats; ++repeat) {
        plainClose = std::min(plainClose, CloseAfterWalk(false));
        walkedClose = std::min(walkedClose, CloseAfterWalk(true));
    }
    QAccessible::setActive(false);
    std::printf("close after a screen reader walked 400 rows x 26 columns\n");
    std::printf("  not walked               %.1f ms\n", plainClose);
    std::printf("  walked                   %.1f ms (target < 1000)\n", walkedClose);
    return complete ? 0 : 2;
}
