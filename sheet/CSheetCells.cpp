// The sparse cell store of one worksheet: rows in a sorted list, each row a block of cells in one shared
// array, the texts back to back in one buffer.
#include "sheet/CSheetCells.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace {

// Garbage is collected only once it is both large and more than half of what is held, so that a long
// run of rewrites costs amortised constant time per write.
constexpr std::size_t kCompactMinCells = 1 << 16;
// Counted in bytes, and both conditions must hold: 2 MiB dead out of 3 MiB triggers a compaction,
// 2 MiB out of 5 MiB does not.
constexpr std::size_t kCompactMinText = 1 << 20;
// Row::first, count and capacity are 32-bit, so the array must stay small enough for them to
// address.
constexpr std::size_t kMaxCellSlots = std::numeric_limits<std::uint32_t>::max();

} // namespace

CSheetCells::Index CSheetCells::RowView::Column(std::size_t i) const
{
    return m_cells->m_cells[m_first + i].column;
}

std::string_view CSheetCells::RowView::Text(std::size_t i) const
{
    const Cell& cell = m_cells->m_cells[m_first + i];
    // The view points into the shared text buffer. A later Set may overwrite, reallocate or
    // compact that buffer, so use or copy the text before the next write.
    return std::string_view(m_cells->m_text).substr(cell.offset, cell.length);
}

CSheetCells::RowView CSheetCells::StoredRow(std::size_t i) const
{
    const Row& row = m_rows[i];
    // The view copies the block's position and count, so it does not follow the row when a later
    // Set moves its block.
    return RowView(*this, row.row, row.first, row.count);
}

void CSheetCells::Set(Index row, Index column, std::string_view text)
{
    if (row == 0 || column == 0)
        throw std::out_of_range("rows and columns count from 1");
    // Both checks come before RowFor, so a refused write leaves no empty row behind. Cell::length
    // has 32 bits.
    if (text.size() > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("cell text too long");
    Row& r = RowFor(row);
    Cell* block = m_cells.data() + r.first;
    std::uint32_t pos = r.count;
    // A column beyond the last one is appended without a search. Otherwise the last cell's column
    // is at least the wanted one, so lower_bound finds a cell and block[pos] can be read.
    if (r.count > 0 && block[r.count - 1].column >= column) {
        pos = static_cast<std::uint32_t>(std::lower_bound(block, block + r.count, column,
                                             [](const Cell& c, Index col) { return c.column < col; })
            - block);
        if (block[pos].column == column) {
            Cell& cell = block[pos];
            // A text that fits is overwritten in place: "7" over "12.50" reuses one byte and
            // counts four as dead. The slack is not remembered, so a longer text afterwards goes
            // to the end of the buffer.
            if (text.size() <= cell.length) {
                if (!text.empty())
                    std::memcpy(m_text.data() + cell.offset, text.data(), text.size());
                m_nDeadText += cell.length - text.size();
            } else {
                m_nDeadText += cell.length;
                cell.offset = StoreText(text);
            }
            cell.length = static_cast<std::uint32_t>(text.size());
            // Checked only after offset and length are both updated, because CompactText copies
            // exactly the bytes they describe.
            if (m_nDeadText > kCompactMinText && m_nDeadText > m_text.size() / 2)
                CompactText();
            return;
        }
    }
    Reserve(r);
    // Reserve may reallocate the array or move the block, so the pointer is fetched again. pos is
    // relative to the block and stays right.
    block = m_cells.data() + r.first;
    // Copying from the back is needed because the ranges overlap. Writing column 3 into columns 1,
    // 2, 5 has pos 2 and shifts only the 5.
    std::copy_backward(block + pos, block + r.count, block + r.count + 1);
    block[pos] = Cell { StoreText(text), column, static_cast<std::uint32_t>(text.size()) };
    ++r.count;
    ++m_nCells;
    m_nColumns = std::max(m_nColumns, column);
}

std::string_view CSheetCells::Get(Index row, Index column) const
{
    const Cell* cell = FindCell(row, column);
    // A missing cell and a cell with an empty text look the same here; Has tells them apart.
    return cell ? std::string_view(m_text).substr(cell->offset, cell->length) : std::string_view();
}

bool CSheetCells::Has(Index row, Index column) const
{
    return FindCell(row, column) != nullptr;
}

std::size_t CSheetCells::MemoryBytes() const
{
    // Counts capacities, so dead slots, dead text and spare room are included.
    return sizeof(*this) + m_rows.capacity() * sizeof(Row) + m_cells.capacity() * sizeof(Cell)
        + m_text.capacity();
}

void CSheetCells::Clear()
{
    *this = CSheetCells();
}

// Finds or creates the row while keeping m_rows sorted, which FindRow's binary search and RowCount
// depend on. The reference holds only until another row is added.
CSheetCells::Row& CSheetCells::RowFor(Index row)
{
    // A new row starts at the end of the array with capacity 0, so Reserve can grow it in place
    // for its first cell.
    const auto end = static_cast<std::uint32_t>(m_cells.size());
    if (m_rows.empty() || m_rows.back().row < row) {
        m_rows.push_back(Row { row, end, 0, 0 });
        return m_rows.back();
    }
    if (m_rows.back().row == row)
        return m_rows.back();
    auto it = std::lower_bound(
        m_rows.begin(), m_rows.end(), row, [](const Row& r, Index value) { return r.row < value; });
    if (it != m_rows.end() && it->row == row)
        return *it;
    // Inserting a row before the last moves the rows behind it: fine for the odd late row, slow only
    // for a sheet written backwards.
    return *m_rows.insert(it, Row { row, end, 0, 0 });
}

const CSheetCells::Row* CSheetCells::FindRow(Index row) const
{
    auto it = std::lower_bound(
        m_rows.begin(), m_rows.end(), row, [](const Row& r, Index value) { return r.row < value; });
    return it != m_rows.end() && it->row == row ? &*it : nullptr;
}

const CSheetCells::Cell* CSheetCells::FindCell(Index row, Index column) const
{
    const Row* r = FindRow(row);
    if (!r)
        return nullptr;
    const Cell* block = m_cells.data() + r->first;
    const Cell* it = std::lower_bound(
        block, block + r->count, column, [](const Cell& c, Index col) { return c.column < col; });
    // lower_bound gives the first column not below the wanted one, which may be a later column or
    // the end of the block.
    return it != block + r->count && it->column == column ? it : nullptr;
}

void CSheetCells::Reserve(Row& row)
{
    if (row.count < row.capacity)
        return;
    // Compaction comes before the position tests because it changes every row's first and the
    // array size. It leaves each capacity equal to its count, so this row still needs a slot
    // afterwards.
    if (m_nDeadCells > kCompactMinCells && m_nDeadCells > m_cells.size() / 2)
        CompactCells();
    if (row.first + row.capacity == m_cells.size()) {
        // The block ends the array: it simply grows.
        if (m_cells.size() >= kMaxCellSlots)
            throw std::length_error("too many cells in one sheet");
        m_cells.emplace_back();
        ++row.capacity;
        return;
    }
    // Doubling keeps repeated moves rare. A full row of 3 cells with another block behind it moves
    // to 6 new slots and leaves 3 dead ones.
    const std::size_t capacity = std::max<std::size_t>(2, std::size_t(row.count) * 2);
    if (m_cells.size() + capacity > kMaxCellSlots)
        throw std::length_error("too many cells in one sheet");
    const std::size_t start = m_cells.size();
    m_cells.resize(start + capacity);
    // The source is taken after the resize, which may have reallocated the array; first is an
    // index and remains valid.
    std::copy_n(m_cells.begin() + row.first, row.count, m_cells.begin() + static_cast<std::ptrdiff_t>(start));
    m_nDeadCells += row.capacity;
    row.first = static_cast<std::uint32_t>(start);
    row.capacity = static_cast<std::uint32_t>(capacity);
}

std::uint64_t CSheetCells::StoreText(std::string_view text)
{
    const std::uint64_t offset = m_text.size();
    m_text.append(text);
    return offset;
}

void CSheetCells::CompactCells()
{
    std::vector<Cell> cells;
    // The extra slot lets the cell about to be written follow without a reallocation if its row
    // comes out last.
    cells.reserve(m_nCells + 1);
    for (Row& row : m_rows) {
        const auto first = static_cast<std::uint32_t>(cells.size());
        cells.insert(cells.end(), m_cells.begin() + row.first, m_cells.begin() + row.first + row.count);
        row.first = first;
        // Spare slots are dropped along with the dead ones, so a row that is not last must move on
        // its next insertion.
        row.capacity = row.count;
    }
    m_cells = std::move(cells);
    m_nDeadCells = 0;
}

void CSheetCells::CompactText()
{
    std::string text;
    text.reserve(m_text.size() - m_nDeadText);
    // Goes through the rows, not straight over m_cells, because the array also holds dead and
    // spare slots whose offsets must not be followed.
    for (const Row& row : m_rows) {
        for (std::uint32_t i = 0; i < row.count; ++i) {
            Cell& cell = m_cells[row.first + i];
            const std::uint64_t offset = text.size();
            text.append(m_text, cell.offset, cell.length);
            cell.offset = offset;
        }
    }
    m_text = std::move(text);
    m_nDeadText = 0;
}
