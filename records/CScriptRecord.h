// The stored part of a driver's script: registered input strings and their command sequences.
// CScript (script/) adds the evaluation; the driver-file readers work on this record.
#pragma once

#include "records/Types.h"

#include <memory>

class CArchive;

class CScriptRecord {
public:
    // A sequence entry may be null (a null object in the archive); entries read as object references
    // share the earlier object.
    using Sequence = std::shared_ptr<CStringArray>;

    virtual ~CScriptRecord() = default;

    // Input string `index`; CInvalidArgException when index is outside the list.
    CString GetInputString(int index) const;
    CString GetEndOfString() const { return m_strEndOfString; }
    // Command k of the sequence of input string `index`; CInvalidArgException when either index is
    // outside its list or the sequence entry is null.
    CString GetCommand(int index, int k) const;

    // Empties the input strings and the sequences (the flag and end-of-string text stay).
    void DeleteContents();

    void Serialize(CArchive& ar);

    DWORD m_bRegisteredInputStrings = 0;
    CString m_strEndOfString;
    CStringArray m_arrInputStrings;
    std::vector<Sequence> m_arrSequences;
};
