// Saves that fail and must say so: a really full disk where the temporary files go or where the file
// goes (the old file stays whole and nothing is left beside it), a written file that does not read back,
// and the temporary files that killed saves leave.
#include "sheet/CWorkbookData.h"
#include "sheet/CsvFile.h"
#include "sheet/FileReplace.h"
#include "sheet/XlsxCheck.h"
#include "sheet/XlsxWriter.h"
#include "tests/support/FileText.h"
#include "tests/support/FullFileSystem.h"

#include <gtest/gtest.h>

#include <xlsxwriter.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

namespace {

namespace fs = std::filesystem;
using vtest::Slurp;

class TempDir {
public:
    TempDir()
    {
        std::string pattern = (fs::temp_directory_path() / "vantrix-failed-save-XXXXXX").string();
        m_path = ::mkdtemp(pattern.data());
    }
    ~TempDir() { fs::remove_all(m_path); }
    const fs::path& Path() const { return m_path; }

private:
    fs::path m_path;
};

// 20,000 weighings: far more XML than the full file system could take if it had room.
CWorkbookData Weighings()
{
    CWorkbookData data;
    data.AddSheet();
    for (CWorkbookData::Index row = 1; row <= 20000; ++row) {
        data.SetCell(0, row, 1, std::to_string(row) + ".25");
        data.SetCell(0, row, 2, "g");
    }
    return data;
}

void WriteFile(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// The names in a folder other than `keep`.
std::vector<std::string> Others(const fs::path& folder, const std::string& keep)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename() != keep && entry.path().filename() != "filler")
            names.push_back(entry.path().filename().string());
    return names;
}

} // namespace

TEST(FailedSave, AFullDiskFailsTheSaveAndKeepsTheOldFile)
{
    vtest::FullFileSystem full;
    if (!full.Ok())
        GTEST_SKIP() << full.Why();
    TempDir roomy;
    // Placed before the disk fills up: the good files that a failed save must not touch.
    WriteFile(fs::path(full.Path()) / "book.xlsx", "the good workbook");
    WriteFile(fs::path(full.Path()) / "book.csv", "the,good,rows\r\n");
    ASSERT_TRUE(full.Fill());
    WriteFile(roomy.Path() / "book.xlsx", "the good workbook");
    WriteFile(roomy.Path() / "book.csv", "the,good,rows\r\n");

    struct Case {
        const char* what;
        std::optional<std::string> tmpdir;
        fs::path folder;
        bool csv;
    };
    const Case cases[] = {
        // What libxlsxwriter's own temporary files (unchecked writes) meet when TMPDIR is full.
        { "the temporary folder is full, the target's has room", full.Path(), roomy.Path(), false },
        { "the target's disk is full, temporary files beside it", std::nullopt, full.Path(), false },
        { "a CSV file on a full disk", std::nullopt, full.Path(), true },
    };
    const CWorkbookData data = Weighings();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vtest::TmpDirSetting tmpdir(c.tmpdir);
        const std::string name = c.csv ? "book.csv" : "book.xlsx";
        const fs::path path = c.folder / name;
        const std::string before = Slurp(path);
        std::string error;
        EXPECT_FALSE(c.csv ? SaveCsv(data, path.string(), error) : SaveXlsx(data, path.string(), error));
        EXPECT_NE(
            error.find("Cannot write " + path.string() + ": No space left on device"), std::string::npos)
            << error;
        EXPECT_EQ(Slurp(path), before);
        EXPECT_EQ(Others(c.folder, name), std::vector<std::string> { (c.csv ? "book.xlsx" : "book.csv") });
    }
    // With room the same workbook saves: the failures above were the disk's.
    std::string error;
    EXPECT_TRUE(SaveXlsx(data, (roomy.Path() / "book.xlsx").string(), error)) << error;
}

TEST(FailedSave, AFileThatDoesNotReadBackWholeIsFound)
{
    TempDir dir;
    const std::string path = (dir.Path() / "three.xlsx").string();
    lxw_workbook* workbook = workbook_new(path.c_str());
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, "Sheet1");
    for (lxw_row_t row = 0; row < 3; ++row) {
        worksheet_write_number(sheet, row, 0, 12.5, nullptr);
        worksheet_write_string(sheet, row, 1, "<g>", nullptr);
    }
    ASSERT_EQ(workbook_close(workbook), LXW_NO_ERROR);

    struct Case {
        const char* what;
        std::vector<XlsxSheetCount> sheets;
        const char* problem; // empty when the check passes
    };
    const Case cases[] = {
        { "as written", { { "Sheet1", 3, 6 } }, "" },
        { "rows missing", { { "Sheet1", 4, 8 } }, "Sheet1 holds 3 of 4 rows and 6 of 8 cells" },
        { "cells missing", { { "Sheet1", 3, 7 } }, "Sheet1 holds 3 of 3 rows and 6 of 7 cells" },
        { "a sheet missing", { { "Sheet1", 3, 6 }, { "Sheet2", 1, 1 } },
            "xl/worksheets/sheet2.xml is missing" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string problem;
        EXPECT_EQ(CheckXlsx(path, c.sheets, problem), std::string(c.problem).empty());
        EXPECT_EQ(problem, c.problem);
    }
    // A zip whose parts were written empty, as full temporary files leave them.
    std::string problem;
    const std::string cut = Slurp(path).substr(0, 1000);
    WriteFile(dir.Path() / "cut.xlsx", cut);
    EXPECT_FALSE(CheckXlsx((dir.Path() / "cut.xlsx").string(), { { "Sheet1", 3, 6 } }, problem));
    EXPECT_FALSE(problem.empty());
}

TEST(FailedSave, TheTemporaryFilesOfKilledSavesAreSweptAndALiveOneIsNot)
{
    TempDir dir;
    const fs::path target = dir.Path() / "book.xlsx";
    for (const char* name : { "book.xlsx.part-99999-0", "book.xlsx.part-1-17", "book.xlsx.part-x",
             "book.xlsx.part-1-", "other.xlsx.part-1-2", "book.csv.part-3-4" })
        WriteFile(dir.Path() / name, "left over");
    // Another writer of the same target at work: it holds its temporary file.
    CFileReplacement live;
    std::string error;
    ASSERT_TRUE(live.Begin(target.string(), error)) << error;
    const std::string liveName = fs::path(live.Temporary()).filename().string();

    CWorkbookData data;
    data.AddSheet();
    data.SetCell(0, 1, 1, "12.5");
    ASSERT_TRUE(SaveXlsx(data, target.string(), error)) << error;
    std::vector<std::string> left = Others(dir.Path(), "book.xlsx");
    std::sort(left.begin(), left.end());
    std::vector<std::string> kept { "book.csv.part-3-4", liveName, "book.xlsx.part-1-", "book.xlsx.part-x",
        "other.xlsx.part-1-2" };
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(left, kept);
    live.Abandon();
    EXPECT_FALSE(fs::exists(dir.Path() / liveName));
}
