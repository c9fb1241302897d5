// CWorkbookData: the sheets of one workbook, each a CSheetCells with its name, and the rule that keeps a
// long capture whole: a sheet holds at most RowsPerSheet() rows (the 1,048,576 of an .xlsx file), and
// rows written beyond that go on in a continuation sheet (Sheet2, Sheet3, ...) that is added when the
// first such row arrives. Nothing is dropped.
//
// Errors: SetCell throws std::out_of_range for row 0, column 0 or a column beyond kMaxColumns, and
// whatever CSheetCells::Set throws.
//
// Threads: none of its own; one thread at a time.
#pragma once

#include "sheet/CSheetCells.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CWorkbookData {
public:
    using Index = CSheetCells::Index;
    // The limits of an .xlsx worksheet.
    static constexpr Index kMaxSheetRows = 1048576;
    static constexpr Index kMaxColumns = 16384;
    static constexpr std::size_t kNoSheet = static_cast<std::size_t>(-1);

    // rowsPerSheet below kMaxSheetRows is for tests of the continuation.
    explicit CWorkbookData(Index rowsPerSheet = kMaxSheetRows);

    Index RowsPerSheet() const { return m_nRowsPerSheet; }
    std::size_t SheetCount() const { return m_sheets.size(); }
    const std::string& SheetName(std::size_t sheet) const { return m_sheets[sheet]->name; }
    CSheetCells& Sheet(std::size_t sheet) { return m_sheets[sheet]->cells; }
    const CSheetCells& Sheet(std::size_t sheet) const { return m_sheets[sheet]->cells; }
    // The sheet that receives the rows beyond this one's last, or kNoSheet.
    std::size_t Continuation(std::size_t sheet) const { return m_sheets[sheet]->continuation; }

    // Adds a sheet at the end; an empty name gives the first free "SheetN". Returns its index.
    std::size_t AddSheet(std::string name = {});

    // Where a write went: the sheet and its row there, and whether that sheet was added for it.
    struct Place {
        std::size_t sheet;
        Index row;
        bool added;
    };
    // Writes into `sheet`, whose rows go on without limit: row RowsPerSheet() + 1 is row 1 of its
    // continuation, and so on.
    Place SetCell(std::size_t sheet, Index row, Index column, std::string_view text);

    std::size_t CellCount() const;
    std::size_t MemoryBytes() const;

private:
    struct Entry {
        std::string name;
        CSheetCells cells;
        std::size_t continuation = kNoSheet;
    };

    Index m_nRowsPerSheet;
    std::vector<std::unique_ptr<Entry>> m_sheets;
};
