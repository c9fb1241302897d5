// Sheets of a workbook and the continuation of a full sheet.
#include "sheet/CWorkbookData.h"

#include <stdexcept>

// Keeps the sheets in a list that only grows, so the indices linking a full sheet to its
// continuation stay valid. SetCell follows those links, calling AddSheet where one is absent, and
// stores the text in the sheet it reaches. A row limit of 0 or above kMaxSheetRows becomes
// kMaxSheetRows.
CWorkbookData::CWorkbookData(Index rowsPerSheet)
    : m_nRowsPerSheet(rowsPerSheet == 0 || rowsPerSheet > kMaxSheetRows ? kMaxSheetRows : rowsPerSheet)
{
}

std::size_t CWorkbookData::AddSheet(std::string name)
{
    if (name.empty()) {
        // The search starts at the next position: with sheets "Data" and "Sheet3", the new one
        // becomes "Sheet4".
        for (std::size_t n = m_sheets.size() + 1;; ++n) {
            name = "Sheet" + std::to_string(n);
            bool taken = false;
            for (const auto& sheet : m_sheets)
                taken = taken || sheet->name == name;
            if (!taken)
                break;
        }
    }
    m_sheets.push_back(std::make_unique<Entry>());
    m_sheets.back()->name = std::move(name);
    return m_sheets.size() - 1;
}

CWorkbookData::Place CWorkbookData::SetCell(std::size_t sheet, Index row, Index column, std::string_view text)
{
    if (sheet >= m_sheets.size())
        throw std::out_of_range("no such sheet");
    if (row == 0 || column == 0 || column > kMaxColumns)
        throw std::out_of_range("no such cell");
    bool added = false;
    // With 100 rows per sheet, row 250 takes two steps and lands in row 50 of the second
    // continuation. Sheets skipped on the way are created too, even if they stay empty.
    while (row > m_nRowsPerSheet) {
        if (m_sheets[sheet]->continuation == kNoSheet) {
            const std::size_t created = AddSheet();
            m_sheets[sheet]->continuation = created;
            added = true;
        }
        sheet = m_sheets[sheet]->continuation;
        row -= m_nRowsPerSheet;
    }
    m_sheets[sheet]->cells.Set(row, column, text);
    return Place { sheet, row, added };
}

std::size_t CWorkbookData::CellCount() const
{
    std::size_t count = 0;
    for (const auto& sheet : m_sheets)
        count += sheet->cells.CellCount();
    return count;
}

std::size_t CWorkbookData::MemoryBytes() const
{
    std::size_t bytes = sizeof(*this);
    for (const auto& sheet : m_sheets)
        bytes += sizeof(Entry) + sheet->name.capacity() + sheet->cells.MemoryBytes();
    return bytes;
}
