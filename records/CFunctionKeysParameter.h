// Names and commands of the function keys F1 to F8 (entry 0 is F1). Commands are raw bytes.
#pragma once

#include "records/Types.h"

class CArchive;

class CFunctionKeysParameter {
public:
    static constexpr int kKeyCount = 8;

    // Entry i, or an empty text when i is outside the list.
    CString GetKeyName(int i) const;
    CString GetKeyCommand(int i) const;

    // Pads both lists with empty entries to at least kKeyCount entries, as every user does first.
    void PadKeys();

    void Serialize(CArchive& ar);

    CStringArray m_arrNames;
    CStringArray m_arrCommands;
    BOOL m_bShowKeys = FALSE;
};
