// Serialisation of the driver record.
#include "records/CDriverParameter.h"

#include "records/CArchive.h"

// Stores or loads two strings and a WORD in a fixed order that both branches must share. An error
// closes the archive, so whatever is read from it next fails as well.
void CDriverParameter::Serialize(CArchive& ar)
{
    try {
        if (ar.IsStoring()) {
            ar.WriteString(m_strName);
            ar.WriteString(m_strFileName);
            ar.WriteWord(static_cast<WORD>(m_bExcel));
        } else {
            m_strName = ar.ReadString();
            m_strFileName = ar.ReadString();
            m_bExcel = ar.ReadWord();
        }
    } catch (const CArchiveException&) {
        ar.Close();
    }
}
