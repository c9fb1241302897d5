// Saving workbooks as .xlsx (the file unzipped and its sheet XML checked cell by cell) and as .csv
// (exact bytes, then read back), and reading CSV files from elsewhere.
#include "sheet/CWorkbookData.h"
#include "sheet/CsvFile.h"
#include "sheet/XlsxWriter.h"
#include "tests/sheet/XlsxParts.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

// Builds small workbooks in memory, saves them into a TempDir and checks the files without the
// product's XLSX reader: the XML through vtest::ReadZipPart and vtest::SheetCells, CSV bytes
// through ReadFile. The CSV round trip then loads its file into a second workbook and compares the
// two with ExpectSameSheets, while the last test hands text straight to ParseCsv and needs no
// file. Sheets count from 0, rows and columns from 1. A TempDir has to outlive the use of its
// files, since its destructor deletes the folder with its contents.
class TempDir {
public:
    TempDir()
    {
        // mkdtemp overwrites the six X characters in place, so the pattern must be a writable
        // string.
        std::string pattern = (fs::temp_directory_path() / "vantrix-workbook-XXXXXX").string();
        m_path = mkdtemp(pattern.data());
    }
    ~TempDir() { fs::remove_all(m_path); }
    // Only joins the path and creates nothing, which the failed saves below rely on when they name
    // a folder that does not exist.
    std::string File(const std::string& name) const { return (fs::path(m_path) / name).string(); }

private:
    std::string m_path;
};

// A file that does not open reads as an empty string, so it shows up as a mismatch in the caller's
// comparison.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void ExpectSameSheets(const CWorkbookData& a, const CWorkbookData& b)
{
    // Fatal, because the loop asks b for the same sheet numbers as a. It leaves only this helper;
    // the calling test goes on.
    ASSERT_EQ(a.SheetCount(), b.SheetCount());
    for (std::size_t s = 0; s < a.SheetCount(); ++s) {
        const CSheetCells& x = a.Sheet(s);
        const CSheetCells& y = b.Sheet(s);
        EXPECT_EQ(x.RowCount(), y.RowCount()) << "sheet " << s;
        // r and i are positions in the storage of x; row.Row() and row.Column(i) turn them into
        // the sheet numbers that Get takes.
        for (std::size_t r = 0; r < x.StoredRowCount(); ++r) {
            const auto row = x.StoredRow(r);
            for (std::size_t i = 0; i < row.Size(); ++i)
                EXPECT_EQ(y.Get(row.Row(), row.Column(i)), row.Text(i))
                    << "sheet " << s << " row " << row.Row() << " column " << row.Column(i);
        }
        // The loop looks up only cells of x, so a cell that exists in y alone is caught by this
        // count.
        EXPECT_EQ(x.CellCount(), y.CellCount()) << "sheet " << s;
    }
}

} // namespace

TEST(XlsxWriter, NumbersAreNumericCellsAndEverythingElseText)
{
    TempDir dir;
    CWorkbookData data;
    data.AddSheet();
    data.AddSheet("Weighings");
    // The literal with the umlaut is split before its "e" because a hex escape takes in all hex
    // digits that follow: \x9Fe would be one escape, too large for a char.
    const std::pair<const char*, const char*> cells[] = {
        { "12.5", "A1" },
        { "12,5", "B1" },
        { "  7 ", "C1" },
        { "g", "D1" },
        { "1,234.5", "E1" },
        { "<S> & \"q\"", "F1" },
        { "Gr\xC3\xBC\xC3\x9F"
          "e",
            "G1" },
        { "1234567890123456", "H1" },
        { "", "I1" },
        { "_x0041_", "J1" },
    };
    for (std::uint32_t c = 0; c < std::size(cells); ++c)
        data.SetCell(0, 1, c + 1, cells[c].first);
    // Replaces the empty text the loop put in column 9 (I1). The length 3 is given because the NUL
    // would otherwise end the string after one character.
    data.SetCell(0, 1, 9, std::string("\x02\0\x1F", 3)); // control characters, a NUL among them
    data.SetCell(0, 2, 1, ""); // an empty cell is no cell in the file
    // Rows 32768 and 70000 lie beyond the signed and unsigned 16-bit ranges; a row number cut to
    // 16 bits would turn 70000 into 4464.
    data.SetCell(0, 32768, 1, "-0.25");
    data.SetCell(0, 70000, 3, "end");
    data.SetCell(1, 1, 1, "3");

    const std::string path = dir.File("out.xlsx");
    std::string error;
    ASSERT_TRUE(SaveXlsx(data, path, error)) << error;

    const auto sheet = vtest::SheetCells(vtest::ReadZipPart(path, "xl/worksheets/sheet1.xml"));
    // An empty type means a cell without a t attribute, a number. The decimal comma of B1 becomes
    // a point and C1 loses its blanks, but E1 with both separators stays text, as does H1, whose
    // 16 digits are one more than a double is sure to keep.
    const std::map<std::string, vtest::XmlCell> expected = {
        { "A1", { "", "12.5" } },
        { "B1", { "", "12.5" } },
        { "C1", { "", "7" } },
        { "D1", { "inlineStr", "g" } },
        { "E1", { "inlineStr", "1,234.5" } },
        { "F1", { "inlineStr", "&lt;S&gt; &amp; \"q\"" } },
        { "G1",
            { "inlineStr",
                "Gr\xC3\xBC\xC3\x9F"
                "e" } },
        { "H1", { "inlineStr", "1234567890123456" } },
        // The format's escapes: control characters as _xHHHH_, a literal escape's "_" as _x005F_.
        { "I1", { "inlineStr", "_x0002__x0000__x001F_" } },
        { "J1", { "inlineStr", "_x005F_x0041_" } },
        { "A32768", { "", "-0.25" } },
        { "C70000", { "inlineStr", "end" } },
    };
    // Comparing whole maps also proves absence: an A2 written for the empty text would fail here.
    EXPECT_EQ(sheet, expected);
    // The parentheses around the map keep the preprocessor from splitting the macro's arguments at
    // the commas inside the braces.
    EXPECT_EQ(vtest::SheetCells(vtest::ReadZipPart(path, "xl/worksheets/sheet2.xml")),
        (std::map<std::string, vtest::XmlCell> { { "A1", { "", "3" } } }));
    const std::string workbook = vtest::ReadZipPart(path, "xl/workbook.xml");
    EXPECT_NE(workbook.find("name=\"Sheet1\""), std::string::npos);
    EXPECT_NE(workbook.find("name=\"Weighings\""), std::string::npos);
}

TEST(XlsxWriter, OverlongCellIsCutAndNamedAndAFailedSaveSaysWhy)
{
    TempDir dir;
    CWorkbookData data;
    data.AddSheet();
    // Row 3, column 2 is B3. Of the 40000 characters 32767 are kept and 7233 cut, yet the save
    // succeeds and reports the cut through notice.
    data.SetCell(0, 3, 2, std::string(40000, 'x'));
    std::string error;
    std::string notice;
    const std::string path = dir.File("long.xlsx");
    ASSERT_TRUE(SaveXlsx(data, path, error, &notice)) << error;
    EXPECT_NE(notice.find("Sheet1!B3"), std::string::npos) << notice;
    const auto cells = vtest::SheetCells(vtest::ReadZipPart(path, "xl/worksheets/sheet1.xml"));
    // Fatal, since at() below throws when the key is missing.
    ASSERT_EQ(cells.count("B3"), 1u);
    EXPECT_EQ(cells.at("B3").value.size(), 32767u);

    EXPECT_FALSE(SaveXlsx(data, dir.File("no/such/folder/x.xlsx"), error));
    EXPECT_NE(error.find("no/such/folder"), std::string::npos) << error;
    EXPECT_FALSE(SaveCsv(data, dir.File("no/such/folder/x.csv"), error));
    EXPECT_NE(error.find("no/such/folder"), std::string::npos) << error;
}

TEST(CsvFile, SavesRfc4180AndReadsItBack)
{
    TempDir dir;
    CWorkbookData data(3);
    data.AddSheet();
    data.SetCell(0, 1, 1, "12.5");
    data.SetCell(0, 1, 2, "a,b");
    data.SetCell(0, 1, 4, "say \"hi\"");
    data.SetCell(0, 3, 1, "two\r\nlines");
    data.SetCell(0, 3, 2, "\xC2\xB5g");
    data.SetCell(0, 4, 1, "continued"); // the limit of 3 rows puts this in Sheet2
    const std::string path = dir.File("out.csv");
    std::string error;
    ASSERT_TRUE(SaveCsv(data, path, error)) << error;
    // Gaps keep their place: the unset column 3 gives ",," and the unset row 2 an empty line. Rows
    // are not padded to equal width, and Sheet2 follows Sheet1 with nothing between them.
    EXPECT_EQ(ReadFile(path),
        "12.5,\"a,b\",,\"say \"\"hi\"\"\"\r\n"
        "\r\n"
        "\"two\r\nlines\",\xC2\xB5g\r\n"
        "continued\r\n");

    // Needs the same limit of 3, because the file does not mark where a sheet ends: the fourth
    // record gets back to Sheet2 only by counting rows, and the quoted line end must not count as
    // one.
    CWorkbookData loaded(3);
    ASSERT_TRUE(LoadCsv(path, loaded, error)) << error;
    ExpectSameSheets(data, loaded);

    EXPECT_FALSE(LoadCsv(dir.File("missing.csv"), loaded, error));
    EXPECT_NE(error.find("missing.csv"), std::string::npos);
}

TEST(CsvFile, ReadsFilesFromElsewhere)
{
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::tuple<std::uint32_t, std::uint32_t, std::string>> cells;
    };
    // In the Windows-1252 case the byte B5 has no UTF-8 lead byte before it, so the text is not
    // valid UTF-8; B5 then becomes C2 B5 and 80 becomes the euro sign, E2 82 AC. In the quotes
    // case the outer two of four quotes enclose the field and the doubled inner pair is one quote.
    const std::vector<Case> cases = {
        { "LF line ends, no final line end", "a,b\nc", { { 1, 1, "a" }, { 1, 2, "b" }, { 2, 1, "c" } } },
        { "byte order mark", "\xEF\xBB\xBFx,y\r\n", { { 1, 1, "x" }, { 1, 2, "y" } } },
        { "quoted line end and quotes", "\"1\n2\",\"\"\"\"\r\n", { { 1, 1, "1\n2" }, { 1, 2, "\"" } } },
        { "Windows-1252 when not UTF-8", "5\xB5g,\x80",
            { { 1, 1, "5\xC2\xB5g" }, { 1, 2, "\xE2\x82\xAC" } } },
        { "CR only", "a\rb\r", { { 1, 1, "a" }, { 2, 1, "b" } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CWorkbookData data;
        data.AddSheet();
        ParseCsv(c.text, data);
        // Catches stray extra cells, which the lookups below would not notice.
        EXPECT_EQ(data.Sheet(0).CellCount(), c.cells.size());
        for (const auto& [row, column, text] : c.cells)
            EXPECT_EQ(data.Sheet(0).Get(row, column), text) << row << "," << column;
    }
}
