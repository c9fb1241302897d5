// Display and line-ending settings of a driver; ten 16-bit fields on file.
#pragma once

#include "records/Types.h"

class CArchive;

class CTerminalParameter {
public:
    void Serialize(CArchive& ar);

    std::int32_t m_nColumns = 80;
    std::int32_t m_nRows = 24;
    std::int32_t m_nEmulation = 2; // 0 None, 1 TTY, 2 ANSI, 3 VT52, 4 VT100
    BOOL m_bReceiveCrLf = TRUE;
    BOOL m_bTransmitCrLf = FALSE;
    BOOL m_bLocalEcho = FALSE;
    BOOL m_bLineWrap = FALSE;
    BOOL m_bShowControlChars = FALSE;
    BOOL m_bBlockCursor = FALSE;
    BOOL m_bScrollBar = TRUE;
};
