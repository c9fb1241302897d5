// CScrollBack: the rows that scrolled off the top of the terminal screen, the newest last, up to a limit;
// a ring, so a flood that scrolls a row out per line allocates nothing once the ring is full. A row is
// kept compact, as its characters up to the last that is not a plain blank and the runs of one style
// among them, so a history of 100,000 rows of instrument lines takes a few megabytes.
//
// Threads: one thread (the window's).
#pragma once

#include "screen/TermCell.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class CScrollBack {
public:
    // 0 keeps nothing. Shrinking drops the oldest rows.
    void SetLimit(int rows)
    {
        rows = std::max(rows, 0);
        if (rows == m_nLimit)
            return;
        std::vector<Row> kept;
        const int keep = std::min(rows, Count());
        kept.reserve(static_cast<std::size_t>(keep));
        for (int i = Count() - keep; i < Count(); ++i)
            kept.push_back(std::move(At(i)));
        m_rows = std::move(kept);
        m_nLimit = rows;
        m_nFirst = 0;
        m_nCount = static_cast<std::size_t>(keep);
    }
    int Limit() const { return m_nLimit; }
    int Count() const { return static_cast<int>(m_nCount); }

    void Push(const CTermCell* cells, std::size_t count)
    {
        if (m_nLimit == 0)
            return;
        const auto limit = static_cast<std::size_t>(m_nLimit);
        Row* row;
        if (m_nCount < limit) {
            if (m_rows.size() < limit)
                m_rows.emplace_back(); // the ring grows as rows come, up to its limit
            row = &m_rows[(m_nFirst + m_nCount) % limit];
            ++m_nCount;
        } else {
            row = &m_rows[m_nFirst]; // the oldest row makes room
            m_nFirst = (m_nFirst + 1) % limit;
        }
        const CTermCell blank;
        while (count > 0 && cells[count - 1] == blank)
            --count;
        row->chars.clear();
        row->runs.clear();
        for (std::size_t c = 0; c < count; ++c) {
            row->chars += cells[c].ch;
            if (row->runs.empty() || !row->runs.back().second.SameStyle(cells[c]))
                row->runs.emplace_back(static_cast<std::uint32_t>(c), cells[c]);
        }
    }
    // Cell col of row i, 0 the oldest; i must be below Count().
    CTermCell Cell(int i, int col) const
    {
        const Row& row = Ref(i);
        if (col < 0 || static_cast<std::size_t>(col) >= row.chars.size())
            return {};
        const auto c = static_cast<std::uint32_t>(col);
        auto run = std::upper_bound(row.runs.begin(), row.runs.end(), c,
            [](std::uint32_t at, const std::pair<std::uint32_t, CTermCell>& r) { return at < r.first; });
        CTermCell cell = std::prev(run)->second;
        cell.ch = row.chars[static_cast<std::size_t>(col)];
        return cell;
    }

private:
    struct Row {
        std::u32string chars;
        std::vector<std::pair<std::uint32_t, CTermCell>> runs; // first column and style of each run
    };
    Row& At(int i) { return m_rows[(m_nFirst + static_cast<std::size_t>(i)) % m_rows.size()]; }
    const Row& Ref(int i) const { return m_rows[(m_nFirst + static_cast<std::size_t>(i)) % m_rows.size()]; }

    int m_nLimit = 0;
    std::vector<Row> m_rows; // a ring of up to m_nLimit rows
    std::size_t m_nFirst = 0;
    std::size_t m_nCount = 0;
};
