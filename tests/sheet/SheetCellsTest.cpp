// The cell store and the workbook's sheets: the same cells come out whatever order and grouping the
// writes came in, rows far beyond 16 bits, the continuation of a full sheet, and which texts are numbers.
#include "sheet/CSheetCells.h"
#include "sheet/CWorkbookData.h"
#include "sheet/CellNumber.h"
#include "sheet/CellReference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace {

using Index = CSheetCells::Index;
using Reference = std::map<std::pair<Index, Index>, std::string>;

// One call of Set. Its place in a list matters: of two writes to the same cell, the later one
// decides the text.
struct Write {
    Index row;
    Index column;
    std::string text;
};

// Every cell of the store against the map of what was written last, and the rows in ascending order.
void ExpectSame(const CSheetCells& cells, const Reference& expected)
{
    // A cell whose last text is empty still has its key in the map, so it must be counted here
    // too.
    ASSERT_EQ(cells.CellCount(), expected.size());
    Index maxRow = 0;
    Index maxColumn = 0;
    for (const auto& [at, text] : expected) {
        EXPECT_EQ(cells.Get(at.first, at.second), text) << "row " << at.first << " column " << at.second;
        maxRow = std::max(maxRow, at.first);
        maxColumn = std::max(maxColumn, at.second);
    }
    // The counts are the highest row and column written, not how many are in use: a single cell in
    // row 9 would give 9. Both are 0 for an empty map.
    EXPECT_EQ(cells.RowCount(), maxRow);
    EXPECT_EQ(cells.ColumnCount(), maxColumn);
    // The map runs by row, then by column, so one iterator kept in step with the stored rows
    // proves the order as well as the contents. The assertion inside the loop stops before the end
    // is dereferenced if the store holds too much; the check after the loop finds cells that the
    // store left out.
    auto it = expected.begin();
    for (std::size_t r = 0; r < cells.StoredRowCount(); ++r) {
        const CSheetCells::RowView row = cells.StoredRow(r);
        for (std::size_t i = 0; i < row.Size(); ++i, ++it) {
            ASSERT_NE(it, expected.end());
            EXPECT_EQ(std::make_pair(row.Row(), row.Column(i)), it->first);
            EXPECT_EQ(row.Text(i), it->second);
        }
    }
    EXPECT_EQ(it, expected.end());
}

std::vector<Write> Capture(Index rows, Index columns)
{
    std::vector<Write> writes;
    for (Index r = 1; r <= rows; ++r) {
        for (Index c = 1; c <= columns; ++c) {
            // Row 1 loses columns 1 and 6 (7 + 3 = 10 and 7 + 18 = 25), row 2 loses column 2 (14 +
            // 6 = 20). The gap moves from row to row, so neighbouring rows hold different columns.
            if ((r * 7 + c * 3) % 5 == 0)
                continue; // gaps, as sparse rows have them
            writes.push_back({ r, c, std::to_string(r) + "." + std::to_string(c * 13 % 10) });
        }
    }
    // Rewrites, shorter and longer than the texts they replace, and an empty one.
    writes.push_back({ 2, 1, "x" });
    writes.push_back({ 3, 2, "a much longer text than before" });
    // All three rewritten cells lie outside the gaps, so each really has an earlier text to
    // replace.
    writes.push_back({ 4, 1, "" });
    return writes;
}

// Assigning through the key overwrites the earlier text, which gives the last write of each cell.
Reference Expected(const std::vector<Write>& writes)
{
    Reference expected;
    for (const Write& w : writes)
        expected[{ w.row, w.column }] = w.text;
    return expected;
}

} // namespace

TEST(SheetCells, SameCellsWhateverTheOrderOfTheWrites)
{
    const std::vector<Write> inOrder = Capture(40, 6);
    // The last write of a cell wins, so every ordering keeps the rewrites behind their first writes.
    auto stable = [](std::vector<Write> writes) {
        // Compares positions only. The sort has to be stable: the two writes of cell (2, 1)
        // compare equal and must stay as "2.3", then "x".
        std::stable_sort(writes.begin(), writes.end(), [](const Write& a, const Write& b) {
            return std::tie(a.row, a.column) < std::tie(b.row, b.column);
        });
        return writes;
    };
    std::vector<std::pair<std::string, std::vector<Write>>> orders;
    orders.emplace_back("rows ascending", inOrder);
    std::vector<Write> backwards = stable(inOrder);
    // The swapped arguments turn rows and columns round, but equal cells still keep their order.
    // Reversing the whole list instead would put each rewrite ahead of the text it replaces.
    std::stable_sort(backwards.begin(), backwards.end(),
        [](const Write& a, const Write& b) { return std::tie(b.row, b.column) < std::tie(a.row, a.column); });
    orders.emplace_back("rows descending", backwards);
    std::vector<Write> byColumn = stable(inOrder);
    std::stable_sort(byColumn.begin(), byColumn.end(),
        [](const Write& a, const Write& b) { return std::tie(a.column, a.row) < std::tie(b.column, b.row); });
    orders.emplace_back("column by column", byColumn);
    // Fixed seeds let a failing order be run again; the trace below names the seed.
    for (unsigned seed = 1; seed <= 5; ++seed) {
        // Shuffled, then each cell's writes put back in their original order.
        std::vector<std::size_t> order(inOrder.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::shuffle(order.begin(), order.end(), std::mt19937(seed));
        std::vector<Write> shuffled;
        // For each cell, originals lists its writes in their first order and next counts those
        // already given out, from 0. A shuffled index only chooses the cell. If the "x" of cell
        // (2, 1) is drawn first, "2.3" is still given out then, and "x" follows on the second
        // draw.
        std::map<std::pair<Index, Index>, std::size_t> next;
        std::map<std::pair<Index, Index>, std::vector<std::size_t>> originals;
        for (std::size_t i = 0; i < inOrder.size(); ++i)
            originals[{ inOrder[i].row, inOrder[i].column }].push_back(i);
        for (std::size_t i : order) {
            const std::pair<Index, Index> at { inOrder[i].row, inOrder[i].column };
            shuffled.push_back(inOrder[originals[at][next[at]++]]);
        }
        orders.emplace_back("shuffled " + std::to_string(seed), shuffled);
    }
    // One expected map serves all the orders, because each of them leaves the last write of a cell
    // last.
    const Reference expected = Expected(inOrder);
    for (const auto& [name, writes] : orders) {
        SCOPED_TRACE(name);
        CSheetCells cells;
        for (const Write& w : writes)
            cells.Set(w.row, w.column, w.text);
        ExpectSame(cells, expected);
    }
}

TEST(SheetCells, GarbageCollectionKeepsEveryCell)
{
    // The second column is added to every row after all first columns: every row block moves, enough
    // to collect the cell array several times; then long rewrites collect the text buffer.
    CSheetCells cells;
    Reference expected;
    constexpr Index kRows = 200000;
    // The assignment yields the string in the map, so the store and the reference get the same
    // text from one expression.
    for (Index r = 1; r <= kRows; ++r)
        cells.Set(r, 1, expected[{ r, 1 }] = "a" + std::to_string(r));
    for (Index r = kRows; r >= 1; --r)
        cells.Set(r, 2, expected[{ r, 2 }] = "b" + std::to_string(r));
    // Every third row gets a text of 20, then 30, then 40 characters. Each is longer than the one
    // before, and the first is longer than "a200000", so no rewrite fits in the room of the text
    // it replaces.
    for (int round = 0; round < 3; ++round) {
        for (Index r = 1; r <= kRows; r += 3)
            cells.Set(r, 1, expected[{ r, 1 }] = std::string(20 + round * 10, char('c' + round)));
    }
    ExpectSame(cells, expected);
}

TEST(SheetCells, RowsAndColumnsCountIn32Bits)
{
    CSheetCells cells;
    // The rows lie on both sides of the signed and unsigned 16-bit limits and at the 32-bit
    // maximum. Cut to 16 bits, row 70000 would turn into row 4464.
    for (const Index row :
        { Index(32767), Index(32768), Index(65535), Index(65536), Index(70000), Index(4294967295u) })
        cells.Set(row, 70000, "r" + std::to_string(row));
    EXPECT_EQ(cells.Get(32768, 70000), "r32768");
    EXPECT_EQ(cells.Get(70000, 70000), "r70000");
    EXPECT_EQ(cells.Get(4294967295u, 70000), "r4294967295");
    EXPECT_EQ(cells.RowCount(), 4294967295u);
    EXPECT_EQ(cells.ColumnCount(), 70000u);
    // Rows and columns count from 1, so a 0 in either place throws.
    EXPECT_THROW(cells.Set(0, 1, "x"), std::out_of_range);
    EXPECT_THROW(cells.Set(1, 0, "x"), std::out_of_range);
}

TEST(WorkbookData, FullSheetGoesOnInContinuationSheets)
{
    CWorkbookData data(10);
    data.AddSheet();
    std::vector<Index> addedAt;
    for (Index row = 1; row <= 35; ++row) {
        // The caller keeps naming sheet 0 and a running row; the returned place tells where the
        // cell went. With ten rows to a sheet, row 35 lands in sheet 34 / 10 = 3, at row 34 % 10 +
        // 1 = 5.
        const CWorkbookData::Place place = data.SetCell(0, row, 1, std::to_string(row));
        EXPECT_EQ(place.sheet, (row - 1) / 10);
        EXPECT_EQ(place.row, (row - 1) % 10 + 1);
        if (place.added)
            addedAt.push_back(row);
    }
    // Only the first row of each continuation reports an added sheet; the later rows find it
    // there.
    EXPECT_EQ(addedAt, (std::vector<Index> { 11, 21, 31 }));
    ASSERT_EQ(data.SheetCount(), 4u);
    EXPECT_EQ(data.SheetName(1), "Sheet2");
    EXPECT_EQ(data.SheetName(3), "Sheet4");
    EXPECT_EQ(data.Sheet(0).RowCount(), 10u);
    EXPECT_EQ(data.Sheet(3).Get(5, 1), "35");
    EXPECT_EQ(data.CellCount(), 35u);

    // A row that skips sheets adds each of them; a second chain continues in sheets of its own.
    CWorkbookData skip(10);
    skip.AddSheet();
    skip.AddSheet("Data");
    // Row 25 needs the third sheet of its chain, so sheets 2 and 3 are added behind "Data", which
    // is sheet 1.
    EXPECT_TRUE(skip.SetCell(0, 25, 2, "x").added);
    EXPECT_EQ(skip.Sheet(skip.Continuation(skip.Continuation(0))).Get(5, 2), "x");
    // "Data" is full after row 10, and its continuation comes behind the first chain's as sheet 4.
    // Its name follows its position, not the name of the sheet it continues.
    EXPECT_EQ(skip.SetCell(1, 11, 1, "y").sheet, 4u);
    EXPECT_EQ(skip.SheetName(4), "Sheet5");
}

TEST(WorkbookData, RealSheetLimitIsThatOfXlsx)
{
    CWorkbookData data;
    data.AddSheet();
    EXPECT_EQ(data.RowsPerSheet(), 1048576u);
    EXPECT_FALSE(data.SetCell(0, 1048576, 1, "last").added);
    const CWorkbookData::Place next = data.SetCell(0, 1048577, 1, "first of Sheet2");
    EXPECT_TRUE(next.added);
    EXPECT_EQ(next.row, 1u);
    EXPECT_EQ(data.SheetName(next.sheet), "Sheet2");
    // Columns do not go on in another sheet as rows do: one past the limit throws.
    EXPECT_THROW(data.SetCell(0, 1, CWorkbookData::kMaxColumns + 1, "x"), std::out_of_range);
    EXPECT_NO_THROW(data.SetCell(0, 1, CWorkbookData::kMaxColumns, "XFD"));
}

TEST(CellNumber, NumbersInTheCLocaleOrWithADecimalComma)
{
    struct Case {
        const char* text;
        bool number;
        double value;
    };
    // A single comma may stand for the decimal point, but not beside a point, so "1,234.5" stays
    // text. Leading and trailing zeros do not count as significant digits, which lets the long
    // "12.50000000000000000" through. Forms that strtod would take, such as "inf", "nan" and
    // "0x10", are refused, and so is "1e999", which is beyond a double.
    const Case cases[] = {
        { "12.5", true, 12.5 },
        { "12,5", true, 12.5 },
        { "  -3  ", true, -3 },
        { "+4", true, 4 },
        { "1e3", true, 1000 },
        { "1,5E-3", true, 0.0015 },
        { ".5", true, 0.5 },
        { "5.", true, 5 },
        { "007", true, 7 },
        { "123456789012345", true, 123456789012345.0 },
        { "0.000000000000000001", true, 1e-18 },
        { "12.50000000000000000", true, 12.5 },
        { "", false, 0 },
        { "   ", false, 0 },
        { "12.5 g", false, 0 },
        { "1,234.5", false, 0 },
        { "1.2.3", false, 0 },
        { "abc", false, 0 },
        { "inf", false, 0 },
        { "nan", false, 0 },
        { "0x10", false, 0 },
        { "1e", false, 0 },
        { "--1", false, 0 },
        { "1e999", false, 0 },
        { "-", false, 0 },
        { ",", false, 0 },
        // Sixteen significant digits would not come back digit for digit.
        { "1234567890123456", false, 0 },
    };
    for (const Case& c : cases) {
        // No case expects -999, so a number reported but never stored would show.
        double value = -999;
        EXPECT_EQ(ParseCellNumber(c.text, value), c.number) << '"' << c.text << '"';
        if (c.number) {
            EXPECT_DOUBLE_EQ(value, c.value) << '"' << c.text << '"';
        }
    }
}

TEST(CellReference, ColumnLettersBothWays)
{
    // The letters count in base 26 without a zero, so the cases sit where the length or the first
    // letter changes: 702 is 26 * 26 + 26, "ZZ", and 703 starts "AAA". "XFD" is 24 * 676 + 6 * 26
    // + 4 = 16384.
    const std::pair<std::uint32_t, const char*> cases[] = { { 1, "A" }, { 26, "Z" }, { 27, "AA" },
        { 52, "AZ" }, { 53, "BA" }, { 702, "ZZ" }, { 703, "AAA" }, { 16384, "XFD" } };
    for (const auto& [column, name] : cases) {
        EXPECT_EQ(ColumnName(column), name);
        std::uint32_t row = 99;
        std::uint32_t parsed = 0;
        ASSERT_TRUE(ParseCellReference(std::string(name) + "70000", row, parsed)) << name;
        EXPECT_EQ(parsed, column);
        EXPECT_EQ(row, 70000u);
    }
    std::uint32_t row = 0;
    std::uint32_t column = 0;
    // The dollar signs of an absolute reference are accepted and do not change the result.
    EXPECT_TRUE(ParseCellReference("$C$3", row, column));
    EXPECT_EQ(std::make_pair(row, column), std::make_pair(3u, 3u));
    // Letters must come first, then digits up to the end of the text, and the row must fit in 32
    // bits, which the last entry does not.
    for (const char* bad : { "", "1A", "A1B", "A-1", "A99999999999" })
        EXPECT_FALSE(ParseCellReference(bad, row, column)) << bad;
}
