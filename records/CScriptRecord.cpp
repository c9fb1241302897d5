// The stored script: accessors, DeleteContents and serialisation.
#include "records/CScriptRecord.h"

#include "records/CArchive.h"
#include "records/CInvalidArgException.h"

// Holds input strings and command sequences that belong together by index, gives checked access to
// them, and stores or loads them. The accessors throw on a bad index, while Serialize catches
// archive errors itself and closes the archive.
CString CScriptRecord::GetInputString(int index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_arrInputStrings.size())
        throw CInvalidArgException("no input string " + std::to_string(index));
    return m_arrInputStrings[static_cast<std::size_t>(index)];
}

CString CScriptRecord::GetCommand(int index, int k) const
{
    // The null test comes last because it needs a valid index. The index is checked against the
    // sequences themselves, since their number is read separately and may differ from that of the
    // input strings.
    if (index < 0 || static_cast<std::size_t>(index) >= m_arrSequences.size()
        || !m_arrSequences[static_cast<std::size_t>(index)])
        throw CInvalidArgException("input string " + std::to_string(index) + " has no command sequence");
    const CStringArray& sequence = *m_arrSequences[static_cast<std::size_t>(index)];
    if (k < 0 || static_cast<std::size_t>(k) >= sequence.size())
        throw CInvalidArgException(
            "the sequence of input string " + std::to_string(index) + " has no command " + std::to_string(k));
    return sequence[static_cast<std::size_t>(k)];
}

void CScriptRecord::DeleteContents()
{
    // Both lists go together, because sequence i is found through input string i.
    m_arrInputStrings.clear();
    m_arrSequences.clear();
}

void CScriptRecord::Serialize(CArchive& ar)
{
    try {
        if (ar.IsStoring()) {
            ar.WriteDword(m_bRegisteredInputStrings);
            ar.WriteString(m_strEndOfString);
            ar.WriteStringList(m_arrInputStrings);
            ar.WriteObjectList(m_arrSequences);
        } else {
            m_bRegisteredInputStrings = ar.ReadDword();
            m_strEndOfString = ar.ReadString();
            ar.ReadStringList(m_arrInputStrings);
            // If this read fails, the sequences held before stay, next to the input strings just
            // loaded.
            ar.ReadObjectList(m_arrSequences);
        }
    } catch (const CArchiveException&) {
        ar.Close();
    }
    // A list whose first entry is null counts as no list at all.
    if (!m_arrSequences.empty() && !m_arrSequences.front())
        m_arrSequences.clear();
}
