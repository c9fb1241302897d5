// The capture's worksheet files on a real capture loop: CSV rows on disk within the flush delay, the
// .xlsx saved at the close with numbers as numbers and continuation sheets said on the messages, the
// same table in both files whatever order the cells come in, cells beyond the last column, files that
// cannot be written, a full disk under the .xlsx file's temporary files, and the zip in a child that a
// stop signal ends.
#include "cli/CaptureCells.h"
#include "cli/StopSignals.h"
#include "tests/sheet/XlsxParts.h"
#include "tests/support/FileText.h"
#include "tests/support/FullFileSystem.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using vtest::Slurp;

class CaptureCells : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path()
            / ("vantrix-cells-" + std::to_string(::getpid()) + "-"
                + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // The rows of a balance: a weight, its unit as the pipeline writes them, and the row's end.
    static void Weighings(cli::CCaptureCells& cells, DWORD from, DWORD to)
    {
        for (DWORD row = from; row <= to; ++row) {
            cells.SetCell(row, 1, std::to_string(row) + ".5");
            cells.SetCell(row, 2, "g");
            cells.EndRow(row);
        }
    }
    static std::map<std::string, vtest::XmlCell> Sheet(const fs::path& xlsx, int n)
    {
        return vtest::SheetCells(
            vtest::ReadZipPart(xlsx.string(), "xl/worksheets/sheet" + std::to_string(n) + ".xml"));
    }

    // Runs the capture loop until it has been idle for a moment: the flush timer has run.
    void RunIdle()
    {
        m_loop.Run([](unsigned, std::uintptr_t, std::intptr_t) {}, std::nullopt, 300ms);
    }
    // The temporary files left beside `name` in the test's folder.
    std::vector<std::string> PartsOf(const std::string& name) const
    {
        std::vector<std::string> parts;
        for (const auto& entry : fs::directory_iterator(m_dir))
            if (entry.path().filename().string().starts_with(name + ".part-"))
                parts.push_back(entry.path().filename().string());
        return parts;
    }

    fs::path m_dir;
    cli::CStopSignals m_signals;
    cli::CCaptureLoop m_loop { m_signals };
    std::ostringstream m_messages;
};

TEST_F(CaptureCells, CsvRowsReachTheFileOnTheLoopsTimerNotPerRow)
{
    const fs::path csv = m_dir / "cells.csv";
    cli::CCaptureCells cells(m_loop, m_messages);
    std::string error;
    ASSERT_TRUE(cells.OpenCsv(csv.string(), error)) << error;
    Weighings(cells, 1, 3);
    EXPECT_EQ(Slurp(csv), "");
    // The flush timer is due long before the idle limit, so the loop runs it before it returns.
    ASSERT_EQ(m_loop.Run([](unsigned, std::uintptr_t, std::intptr_t) {}, std::nullopt, 500ms),
        cli::CCaptureLoop::End::Idle);
    EXPECT_EQ(Slurp(csv), "1.5,g\r\n2.5,g\r\n3.5,g\r\n");
    // A row in progress is written at the close.
    cells.SetCell(4, 1, "x");
    EXPECT_TRUE(cells.Close());
    EXPECT_EQ(Slurp(csv), "1.5,g\r\n2.5,g\r\n3.5,g\r\nx\r\n");
    EXPECT_EQ(m_messages.str(), "");
}

TEST_F(CaptureCells, TheWorkbookGoesOnInContinuationSheetsAndIsSavedAtTheClose)
{
    const fs::path xlsx = m_dir / "cells.xlsx";
    const fs::path csv = m_dir / "cells.csv";
    cli::CCaptureCells cells(m_loop, m_messages, 3);
    std::string error;
    ASSERT_TRUE(cells.OpenCsv(csv.string(), error)) << error;
    ASSERT_TRUE(cells.OpenXlsx(xlsx.string(), error)) << error;
    Weighings(cells, 1, 7);
    cells.SetCell(8, 1,
        "25,5 \xB0"
        "C");
    cells.SetCell(8, 2, "-0,25");
    cells.EndRow(8);
    EXPECT_FALSE(fs::exists(xlsx));
    EXPECT_EQ(m_messages.str(),
        "capture: Sheet1 is full at 3 rows: the rows go on in Sheet2\n"
        "capture: Sheet2 is full at 3 rows: the rows go on in Sheet3\n");
    EXPECT_TRUE(cells.Close());
    // The window's rule: numbers (a decimal comma too) as numbers, the rest as text, in UTF-8.
    using Cells = std::map<std::string, vtest::XmlCell>;
    EXPECT_EQ(Sheet(xlsx, 1),
        (Cells { { "A1", { "", "1.5" } }, { "B1", { "inlineStr", "g" } }, { "A2", { "", "2.5" } },
            { "B2", { "inlineStr", "g" } }, { "A3", { "", "3.5" } }, { "B3", { "inlineStr", "g" } } }));
    EXPECT_EQ(Sheet(xlsx, 2).size(), 6u);
    EXPECT_EQ(Sheet(xlsx, 3),
        (Cells { { "A1", { "", "7.5" } }, { "B1", { "inlineStr", "g" } },
            { "A2",
                { "inlineStr",
                    "25,5 \xC2\xB0"
                    "C" } },
            { "B2", { "", "-0.25" } } }));
    const std::string workbook = vtest::ReadZipPart(xlsx.string(), "xl/workbook.xml");
    EXPECT_NE(workbook.find("name=\"Sheet3\""), std::string::npos) << workbook;
    // The CSV file is the one long table.
    EXPECT_EQ(Slurp(csv).substr(0, 14), "1.5,g\r\n2.5,g\r\n");
    EXPECT_EQ(Slurp(csv).size(),
        7 * 7
            + std::string("\"25,5 \xC2\xB0"
                          "C\",\"-0,25\"\r\n")
                  .size());
}

TEST_F(CaptureCells, CellsBeyondTheLastColumnStayInTheCsvFileAndAreSaidOnce)
{
    const fs::path xlsx = m_dir / "wide.xlsx";
    const fs::path csv = m_dir / "wide.csv";
    cli::CCaptureCells cells(m_loop, m_messages);
    std::string error;
    ASSERT_TRUE(cells.OpenCsv(csv.string(), error)) << error;
    ASSERT_TRUE(cells.OpenXlsx(xlsx.string(), error)) << error;
    for (DWORD row = 1; row <= 2; ++row) {
        for (DWORD column = 16383; column <= 16386; ++column)
            cells.SetCell(row, column, std::to_string(column));
        cells.EndRow(row);
    }
    EXPECT_TRUE(cells.Close());
    EXPECT_EQ(m_messages.str(),
        "capture: row 1 has more than 16,384 cells; " + xlsx.string()
            + " keeps the first 16,384 of every row\n");
    const auto sheet = Sheet(xlsx, 1);
    EXPECT_EQ(sheet.size(), 4u);
    EXPECT_EQ(sheet.count("XFD2"), 1u);
    const std::string rows = Slurp(csv);
    EXPECT_TRUE(rows.ends_with(",,16383,16384,16385,16386\r\n")) << rows.substr(rows.size() - 40);
}

TEST_F(CaptureCells, FilesThatCannotBeWritten)
{
    std::string error;
    {
        // Known at once: the folder is not there.
        cli::CCaptureCells cells(m_loop, m_messages);
        EXPECT_FALSE(cells.OpenXlsx((m_dir / "missing" / "x.xlsx").string(), error));
        EXPECT_NE(error.find("missing/x.xlsx"), std::string::npos) << error;
        EXPECT_FALSE(cells.OpenCsv((m_dir / "missing" / "x.csv").string(), error));
        EXPECT_NE(error.find("missing/x.csv"), std::string::npos) << error;
        EXPECT_FALSE(cells.Active());
    }
    // Known only at the end: the folder went away during the capture. The CSV file is complete all the
    // same. Until then the workbook's temporary file holds its place beside it.
    const fs::path gone = m_dir / "gone";
    fs::create_directories(gone);
    const fs::path csv = m_dir / "cells.csv";
    cli::CCaptureCells cells(m_loop, m_messages);
    ASSERT_TRUE(cells.OpenCsv(csv.string(), error)) << error;
    ASSERT_TRUE(cells.OpenXlsx((gone / "cells.xlsx").string(), error)) << error;
    ASSERT_EQ(std::distance(fs::directory_iterator(gone), fs::directory_iterator()), 1);
    EXPECT_TRUE(fs::directory_iterator(gone)->path().filename().string().starts_with("cells.xlsx.part-"));
    Weighings(cells, 1, 2);
    fs::remove_all(gone);
    EXPECT_FALSE(cells.Close());
    EXPECT_NE(
        m_messages.str().find("capture: cannot write " + (gone / "cells.xlsx").string()), std::string::npos)
        << m_messages.str();
    EXPECT_EQ(Slurp(csv), "1.5,g\r\n2.5,g\r\n");
    EXPECT_FALSE(fs::exists(gone));
}

// Whatever order the pipeline's cells come in, each complete row is the next line of the CSV file and
// the next row of the workbook: the two files show the same table.
TEST_F(CaptureCells, TheWorkbookShowsTheRowsOfTheCsvFile)
{
    struct Step {
        DWORD row;
        DWORD column; // 0: the end of the row
        const char* text;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        const char* csv;
        std::map<std::string, vtest::XmlCell> xlsx;
    };
    const vtest::XmlCell a { "inlineStr", "a" }, b { "inlineStr", "b" }, c { "inlineStr", "c" },
        x { "inlineStr", "x" };
    const std::vector<Case> cases = {
        { "a cell after its row's end is a row of its own",
            { { 1, 1, "a" }, { 1, 2, "b" }, { 1, 0, "" }, { 1, 3, "c" }, { 1, 0, "" }, { 2, 1, "x" },
                { 2, 0, "" } },
            "a,b\r\n,,c\r\nx\r\n", { { "A1", a }, { "B1", b }, { "C2", c }, { "A3", x } } },
        { "a row number written again",
            { { 1, 1, "a" }, { 1, 0, "" }, { 2, 1, "b" }, { 2, 0, "" }, { 1, 1, "x" } }, "a\r\nb\r\nx\r\n",
            { { "A1", a }, { "A2", b }, { "A3", x } } },
        { "a row without its end ends where the next begins", { { 1, 1, "a" }, { 2, 1, "b" }, { 2, 0, "" } },
            "a\r\nb\r\n", { { "A1", a }, { "A2", b } } },
        { "a column written again replaces its text",
            { { 1, 1, "a" }, { 1, 3, "c" }, { 1, 1, "x" }, { 1, 2, "b" }, { 1, 0, "" } }, "x,b,c\r\n",
            { { "A1", x }, { "B1", b }, { "C1", c } } },
        { "an empty row keeps its line", { { 1, 1, "" }, { 1, 0, "" }, { 2, 1, "a" }, { 2, 0, "" } },
            "\r\na\r\n", { { "A2", a } } },
        { "row numbers that skip", { { 1, 1, "a" }, { 1, 0, "" }, { 7, 1, "b" }, { 7, 0, "" } }, "a\r\nb\r\n",
            { { "A1", a }, { "A2", b } } },
    };
    int n = 0;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        const fs::path csv = m_dir / ("rows" + std::to_string(n) + ".csv");
        const fs::path xlsx = m_dir / ("rows" + std::to_string(n++) + ".xlsx");
        cli::CCaptureCells cells(m_loop, m_messages);
        std::string error;
        ASSERT_TRUE(cells.OpenCsv(csv.string(), error)) << error;
        ASSERT_TRUE(cells.OpenXlsx(xlsx.string(), error)) << error;
        for (const Step& step : test.steps) {
            if (step.column == 0)
                cells.EndRow(step.row);
            else
                cells.SetCell(step.row, step.column, step.text);
        }
        EXPECT_TRUE(cells.Close());
        EXPECT_EQ(Slurp(csv), test.csv);
        EXPECT_EQ(Sheet(xlsx, 1), test.xlsx);
    }
    EXPECT_EQ(m_messages.str(), "");
}

// The zip at the end runs in a child process: it saves as in this process, and a stop signal (any
// readable descriptor here) kills it; the old workbook stays, the CSV file is complete, and nothing is
// left beside either.
TEST_F(CaptureCells, TheZipRunsInAChildThatAStopSignalEnds)
{
    const fs::path csv = m_dir / "cells.csv";
    const fs::path xlsx = m_dir / "cells.xlsx";
    int stop[2];
    ASSERT_EQ(::pipe(stop), 0);
    std::string error;
    {
        cli::CCaptureCells cells(m_loop, m_messages);
        ASSERT_TRUE(cells.OpenXlsx(xlsx.string(), error)) << error;
        Weighings(cells, 1, 2000);
        ASSERT_TRUE(cells.Close(stop[0])) << m_messages.str();
    }
    EXPECT_EQ(Sheet(xlsx, 1).size(), 4000u);
    EXPECT_EQ(Sheet(xlsx, 1).at("A2000"), (vtest::XmlCell { "", "2000.5" }));
    const std::string good = Slurp(xlsx);

    ASSERT_EQ(::write(stop[1], "x", 1), 1);
    cli::CCaptureCells cells(m_loop, m_messages);
    ASSERT_TRUE(cells.OpenCsv(csv.string(), error)) << error;
    ASSERT_TRUE(cells.OpenXlsx(xlsx.string(), error)) << error;
    Weighings(cells, 1, 3000);
    EXPECT_FALSE(cells.Close(stop[0]));
    EXPECT_EQ(m_messages.str(),
        "capture: the save of " + xlsx.string() + " was stopped; it was not written (" + csv.string()
            + " is complete)\n");
    EXPECT_EQ(Slurp(xlsx), good);
    const std::string rows = Slurp(csv);
    EXPECT_EQ(std::count(rows.begin(), rows.end(), '\n'), 3000);
    EXPECT_TRUE(PartsOf("cells.xlsx").empty());
    ::close(stop[0]);
    ::close(stop[1]);
}

// A full disk under the workbook's temporary files (libxlsxwriter does not check those writes) is said
// at the next flush, not at the end of a week; the workbook is given up, the CSV file goes on, and the
// old workbook stays.
TEST_F(CaptureCells, AFullDiskUnderTheWorkbookIsSaidAtOnceAndTheCsvFileGoesOn)
{
    vtest::FullFileSystem full;
    if (!full.Ok())
        GTEST_SKIP() << full.Why();
    ASSERT_TRUE(full.Fill());
    const fs::path csv = m_dir / "cells.csv";
    const fs::path xlsx = m_dir / "cells.xlsx";
    std::ofstream(xlsx) << "the good workbook";
    vtest::TmpDirSetting tmpdir(full.Path());
    cli::CCaptureCells cells(m_loop, m_messages);
    std::string error;
    ASSERT_TRUE(cells.OpenCsv(csv.string(), error)) << error;
    ASSERT_TRUE(cells.OpenXlsx(xlsx.string(), error)) << error;
    Weighings(cells, 1, 10);
    RunIdle();
    EXPECT_EQ(m_messages.str(),
        "capture: cannot write " + xlsx.string() + ": No space left on device (the temporary files go to "
            + full.Path() + "; TMPDIR may name another folder); the rows go on in " + csv.string()
            + " only\n");
    Weighings(cells, 11, 20);
    EXPECT_FALSE(cells.Close(-1));
    EXPECT_NE(m_messages.str().find("capture: " + xlsx.string() + " was not saved\n"), std::string::npos);
    EXPECT_EQ(Slurp(xlsx), "the good workbook");
    EXPECT_TRUE(PartsOf("cells.xlsx").empty());
    const std::string rows = Slurp(csv);
    EXPECT_EQ(std::count(rows.begin(), rows.end(), '\n'), 20);
}

} // namespace
