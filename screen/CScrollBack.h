// CScrollBack: the rows that scrolled off the top of the terminal screen, the newest last, up to a limit;
// a ring, so a flood that scrolls a row out per line copies each row once and allocates nothing.
//
// Threads: one thread (the window's).
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

template <typename Cell> class CScrollBack {
public:
    // 0 keeps nothing. Shrinking drops the oldest rows.
    void SetLimit(int rows)
    {
        rows = std::max(rows, 0);
        if (rows == m_nLimit)
            return;
        std::vector<std::vector<Cell>> kept;
        const int keep = std::min(rows, Count());
        for (int i = Count() - keep; i < Count(); ++i)
            kept.push_back(Row(i));
        kept.resize(static_cast<std::size_t>(rows));
        m_rows = std::move(kept);
        m_nLimit = rows;
        m_nFirst = 0;
        m_nCount = static_cast<std::size_t>(keep);
    }
    int Limit() const { return m_nLimit; }
    int Count() const { return static_cast<int>(m_nCount); }

    void Push(const Cell* cells, std::size_t count)
    {
        if (m_nLimit == 0)
            return;
        const auto limit = static_cast<std::size_t>(m_nLimit);
        std::vector<Cell>* row;
        if (m_nCount < limit) {
            row = &m_rows[(m_nFirst + m_nCount) % limit];
            ++m_nCount;
        } else {
            row = &m_rows[m_nFirst]; // the oldest row makes room
            m_nFirst = (m_nFirst + 1) % limit;
        }
        row->assign(cells, cells + count);
    }
    // Row i, 0 the oldest; i must be below Count().
    const std::vector<Cell>& Row(int i) const
    {
        return m_rows[(m_nFirst + static_cast<std::size_t>(i)) % static_cast<std::size_t>(m_nLimit)];
    }

private:
    int m_nLimit = 0;
    std::vector<std::vector<Cell>> m_rows; // a ring of m_nLimit rows
    std::size_t m_nFirst = 0;
    std::size_t m_nCount = 0;
};
