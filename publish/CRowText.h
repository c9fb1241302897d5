// CRowText: a worksheet row as the publisher takes it, its cells joined by TAB, gathered from the
// pipeline's SetCell calls (columns in order, from 1; a column left out is an empty cell) until the row
// ends. A window and the capture feed their publisher through it.
//
// Threads: the host's thread.
#pragma once

#include "records/Types.h"

#include <string_view>

class CRowText {
public:
    void SetCell(DWORD row, DWORD column, const CString& text);
    // The text of row `row` (empty when it got no cell); valid until the next SetCell.
    std::string_view Take(DWORD row);

private:
    CString m_strText;
    DWORD m_nRow = 0;
    DWORD m_nCells = 0;
};
