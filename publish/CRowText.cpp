// The cells of a row joined by TAB.
#include "publish/CRowText.h"

#include <algorithm>

void CRowText::SetCell(DWORD row, DWORD column, const CString& text)
{
    if (column == 0)
        return;
    if (row != m_nRow) {
        m_strText.clear();
        m_nRow = row;
        m_nCells = 0;
    }
    // A row of n cells holds n - 1 tabs, and column c needs c - 1 before it: after column 1,
    // column 4 appends three.
    const DWORD tabs = m_nCells ? m_nCells - 1 : 0;
    if (column - 1 > tabs)
        m_strText.append(column - 1 - tabs, '\t');
    m_strText += text;
    m_nCells = std::max(m_nCells, column);
}

std::string_view CRowText::Take(DWORD row)
{
    if (row != m_nRow)
        m_strText.clear();
    // The text itself stays, as the returned view points into it.
    m_nRow = 0;
    m_nCells = 0;
    return m_strText;
}
