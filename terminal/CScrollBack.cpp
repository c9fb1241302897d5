// The scroll-back ring.
#include "terminal/CScrollBack.h"

#include <algorithm>

// Keeps the newest rows in a ring: Push fills the slot after the newest row until the limit is
// reached, then overwrites the oldest and advances m_nFirst, from which Row counts.
void CScrollBack::SetLimit(int rows)
{
    rows = std::max(rows, 0);
    if (rows == m_nLimit)
        return;
    std::vector<std::vector<CTermCell>> kept;
    const int keep = std::min(rows, Count());
    // Row wraps by m_nLimit, so the copy must come before the limit changes.
    for (int i = Count() - keep; i < Count(); ++i)
        kept.push_back(Row(i));
    m_nLimit = rows;
    m_rows = std::move(kept);
    m_rows.resize(static_cast<std::size_t>(rows));
    m_nFirst = 0;
    m_nCount = static_cast<std::size_t>(keep);
}

void CScrollBack::Push(const std::vector<CTermCell>& cells)
{
    if (m_nLimit == 0)
        return;
    const auto limit = static_cast<std::size_t>(m_nLimit);
    if (m_nCount < limit) {
        m_rows[(m_nFirst + m_nCount) % limit] = cells;
        ++m_nCount;
    } else {
        m_rows[m_nFirst] = cells; // the oldest row makes room
        m_nFirst = (m_nFirst + 1) % limit;
    }
}

const std::vector<CTermCell>& CScrollBack::Row(int i) const
{
    return m_rows[(m_nFirst + static_cast<std::size_t>(i)) % static_cast<std::size_t>(m_nLimit)];
}

void CScrollBack::Clear()
{
    // The slots keep their cells; only the indices start over.
    m_nFirst = 0;
    m_nCount = 0;
}
