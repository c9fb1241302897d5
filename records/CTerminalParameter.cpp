// Serialisation of the terminal record: ten WORDs in declared order.
#include "records/CTerminalParameter.h"

#include "records/CArchive.h"

// Walks the fields through one array of pointers that serves storing and loading alike, so the
// array order is the file order. An error midway closes the archive; fields already read keep
// their new values.
void CTerminalParameter::Serialize(CArchive& ar)
{
    std::int32_t* const fields[] = { &m_nColumns, &m_nRows, &m_nEmulation, &m_bReceiveCrLf, &m_bTransmitCrLf,
        &m_bLocalEcho, &m_bLineWrap, &m_bShowControlChars, &m_bBlockCursor, &m_bScrollBar };
    try {
        for (std::int32_t* field : fields) {
            if (ar.IsStoring())
                ar.WriteWord(static_cast<WORD>(*field));
            else
                *field = ar.ReadWord();
        }
    } catch (const CArchiveException&) {
        ar.Close();
    }
}
