// Serial-line settings of one driver: which connector to open and how to configure the line.
#pragma once

#include "records/Types.h"

#include <string_view>

class CArchive;

class CCommParameter {
public:
    CCommParameter() = default;

    CString GetConnector() const { return m_strConnector; }
    void SetConnector(const CString& connector) { m_strConnector = connector; }

    // Writes or reads the record; an archive error stops it and keeps the fields not yet read.
    void Serialize(CArchive& ar);

    // The record's baud-rate field keeps the low 16 bits of the rate, as every reader of driver files
    // expects. A rate above 65535 (115200 and faster) is kept whole after the file's last record, where
    // those readers never look: the text "Vantrix rate" and the rate as a DWORD, archive-encoded
    // (17 bytes). RateTrailer gives those bytes, or nothing when the rate fits the field.
    CString RateTrailer() const;
    // Takes the whole rate from `rest`, the bytes after the file's last record, when they are exactly a
    // rate trailer whose low 16 bits are what the field holds (a file that another program rewrote with
    // another rate keeps that one). Returns whether it did; otherwise the record stays as it is.
    bool ReadRateTrailer(std::string_view rest);

    CString m_strConnector; // "COM1".."COM255", a device path, or a converter's serial number
    std::int32_t m_nPort = 1; // -1: m_strConnector is stored in the file and used
    std::int32_t m_nBaudRate = 9600;
    std::int32_t m_nDataBits = 8;
    std::int32_t m_nParity = 'N'; // 'N', 'O', 'E', 'M', 'S'
    std::int32_t m_nStopBits = 1;
    std::int32_t m_nFlowControl = 2; // 0 none, 1 Xon/Xoff, 2 Rts/Cts, 3 Dtr/Dsr
};
