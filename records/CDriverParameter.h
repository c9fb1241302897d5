// The driver record: the driver's name, its file name and whether it feeds the worksheet.
#pragma once

#include "records/Types.h"

class CArchive;

class CDriverParameter {
public:
    CString GetName() const { return m_strName; }
    CString GetFileName() const { return m_strFileName; }

    void Serialize(CArchive& ar);

    CString m_strName;
    CString m_strFileName;
    BOOL m_bExcel = FALSE;
};
