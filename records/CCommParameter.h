// Serial-line settings of one driver: which connector to open and how to configure the line.
#pragma once

#include "records/Types.h"

class CArchive;

class CCommParameter {
public:
    CCommParameter() = default;

    CString GetConnector() const { return m_strConnector; }
    void SetConnector(const CString& connector) { m_strConnector = connector; }

    // Writes or reads the record; an archive error stops it and keeps the fields not yet read.
    void Serialize(CArchive& ar);

    CString m_strConnector; // "COM1".."COM255", a device path, or a converter's serial number
    std::int32_t m_nPort = 1; // -1: m_strConnector is stored in the file and used
    std::int32_t m_nBaudRate = 9600;
    std::int32_t m_nDataBits = 8;
    std::int32_t m_nParity = 'N'; // 'N', 'O', 'E', 'M', 'S'
    std::int32_t m_nStopBits = 1;
    std::int32_t m_nFlowControl = 2; // 0 none, 1 Xon/Xoff, 2 Rts/Cts, 3 Dtr/Dsr
};
