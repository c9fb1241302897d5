// The function-key record: accessors and serialisation.
#include "records/CFunctionKeysParameter.h"

#include "records/CArchive.h"

// Looks up function-key names and commands by index and moves both lists to and from an archive.
// One bounds-checked lookup serves both lists, so asking for a key works even before PadKeys has
// run.
static CString Entry(const CStringArray& list, int i)
{
    if (i < 0 || static_cast<std::size_t>(i) >= list.size())
        return {};
    return list[static_cast<std::size_t>(i)];
}

CString CFunctionKeysParameter::GetKeyName(int i) const
{
    return Entry(m_arrNames, i);
}

CString CFunctionKeysParameter::GetKeyCommand(int i) const
{
    return Entry(m_arrCommands, i);
}

void CFunctionKeysParameter::PadKeys()
{
    // The lists only ever grow here: 3 entries become 8, while 10 stay 10.
    if (m_arrNames.size() < kKeyCount)
        m_arrNames.resize(kKeyCount);
    if (m_arrCommands.size() < kKeyCount)
        m_arrCommands.resize(kKeyCount);
}

void CFunctionKeysParameter::Serialize(CArchive& ar)
{
    try {
        if (ar.IsStoring()) {
            ar.WriteDword(static_cast<DWORD>(m_bShowKeys));
            ar.WriteStringList(m_arrNames);
            ar.WriteStringList(m_arrCommands);
        } else {
            m_bShowKeys = static_cast<BOOL>(ar.ReadDword());
            // Each list is replaced whole or not at all, so if the commands fail, the new names
            // stand beside the old commands.
            ar.ReadStringList(m_arrNames);
            ar.ReadStringList(m_arrCommands);
        }
    } catch (const CArchiveException&) {
        ar.Close();
    }
}
