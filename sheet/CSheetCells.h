// CSheetCells: the cells of one worksheet, stored sparsely and compactly: only rows that hold a cell
// take room, every cell costs 16 bytes plus its text, and the texts of a sheet share one buffer.
//
// Rows and columns count from 1 in 32 bits. Texts are UTF-8. Writing a cell again replaces its text;
// writing an empty text keeps an empty cell (the row and column still count). Rows are fastest written
// in ascending order and the cells of a row by ascending column, as a receiving instrument writes
// them; any other order works, it only moves more memory.
//
// Errors: Set throws std::length_error when the store would outgrow its 32-bit cell index, and
// std::out_of_range for row or column 0.
//
// Threads: none of its own; one thread at a time (the workbook window's).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CSheetCells {
public:
    using Index = std::uint32_t;

    // One stored row: its cells in ascending column order.
    class RowView {
    public:
        Index Row() const { return m_row; }
        std::size_t Size() const { return m_count; }
        Index Column(std::size_t i) const;
        std::string_view Text(std::size_t i) const;

    private:
        friend class CSheetCells;
        RowView(const CSheetCells& cells, Index row, std::uint32_t first, std::uint32_t count)
            : m_cells(&cells)
            , m_row(row)
            , m_first(first)
            , m_count(count)
        {
        }
        const CSheetCells* m_cells;
        Index m_row;
        std::uint32_t m_first;
        std::uint32_t m_count;
    };

    void Set(Index row, Index column, std::string_view text);
    // The text of the cell; empty when there is none.
    std::string_view Get(Index row, Index column) const;
    bool Has(Index row, Index column) const;

    // The highest row and column that hold a cell (0 in an empty sheet).
    Index RowCount() const { return m_rows.empty() ? 0 : m_rows.back().row; }
    Index ColumnCount() const { return m_nColumns; }
    std::size_t CellCount() const { return m_nCells; }
    bool Empty() const { return m_rows.empty(); }

    // The stored rows in ascending order, for writers that walk the whole sheet.
    std::size_t StoredRowCount() const { return m_rows.size(); }
    RowView StoredRow(std::size_t i) const;

    // Bytes held by the store, for memory reports.
    std::size_t MemoryBytes() const;
    void Clear();

private:
    struct Cell {
        std::uint64_t offset; // into m_text
        Index column;
        std::uint32_t length;
    };
    struct Row {
        Index row;
        std::uint32_t first; // the row's block in m_cells
        std::uint32_t count;
        std::uint32_t capacity;
    };

    Row& RowFor(Index row);
    const Row* FindRow(Index row) const;
    const Cell* FindCell(Index row, Index column) const;
    // Makes room for one more cell in the row's block, moving the block to the end when it is full.
    void Reserve(Row& row);
    std::uint64_t StoreText(std::string_view text);
    void CompactCells();
    void CompactText();

    std::vector<Row> m_rows; // ascending by row
    std::vector<Cell> m_cells;
    std::string m_text;
    std::size_t m_nCells = 0;
    std::size_t m_nDeadCells = 0; // slots of blocks that moved away
    std::size_t m_nDeadText = 0; // bytes of replaced texts
    Index m_nColumns = 0;
};
