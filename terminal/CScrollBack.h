// CScrollBack: the rows that scrolled off the top of the terminal screen, the newest last, up to a limit.
//
// Threads: one thread (the window's).
#pragma once

#include "terminal/TermCell.h"

#include <cstddef>
#include <vector>

class CScrollBack {
public:
    // 0 keeps nothing. Shrinking drops the oldest rows.
    void SetLimit(int rows);
    int Limit() const { return m_nLimit; }
    int Count() const { return static_cast<int>(m_nCount); }

    void Push(const std::vector<CTermCell>& cells);
    // Row i, 0 the oldest; i must be below Count().
    const std::vector<CTermCell>& Row(int i) const;
    void Clear();

private:
    int m_nLimit = 0;
    std::vector<std::vector<CTermCell>> m_rows; // a ring of m_nLimit rows
    std::size_t m_nFirst = 0;
    std::size_t m_nCount = 0;
};
