// CScriptCommand: one script command text read once into its command and arguments, and applied in place.
//
// Reading follows the script language: the name before the first "(" is matched with case against the
// eight command names; the arguments are tokens separated by space, comma and ")" (the second of
// ChangeCharacters by space and ")" only, so a comma can be its ToCharacter); numbers read like atoi,
// characters are the first character of the decoded token (code 0 when it decodes to nothing); missing
// arguments are 0. A text without "(" or with an unknown name reads as ScriptOp::None.
//
// Errors: Apply raises CInvalidArgException for ChangeCharacter with a position outside the text, and
// for a command that would make the text longer than its limit (see Apply); the text is then left
// unchanged. Nothing else fails.
//
// Threads: a plain value; Parse and Apply touch nothing shared.
#pragma once

#include "records/Types.h"

#include <cstddef>
#include <string_view>

// The eight commands in the order of their string-table rows (row 2000 + command number), and None.
enum class ScriptOp {
    ChangeCharacter,
    ChangeCharacters,
    ChangeSpaces,
    InsertCharacter,
    RemoveCharacters,
    SkipCharacters,
    TrimAll,
    TrimLeft,
    None,
};

class CScriptCommand {
public:
    // The command `text` stands for; ScriptOp::None when its name is not one of the eight.
    static CScriptCommand Parse(std::string_view text);
    // The name of a command (row 2000 + command number of the string table); empty for None.
    static std::string_view Name(ScriptOp op);

    // Carries the command out on `text` in place. A command that would make the text longer than
    // `limit` (and longer than it is) raises CInvalidArgException before it builds anything, so that no
    // script can grow a string until memory runs out: RemoveCharacters with a negative count and
    // ChangeSpaces with a longer NewString double a string each time.
    void Apply(CString& text, std::size_t limit) const;

    ScriptOp m_op = ScriptOp::None;
    // Position or Number, then Count; 0 when not given.
    int m_nFirst = 0;
    int m_nSecond = 0;
    // FromCharacter (or Character), then ToCharacter; code 0 when not given.
    char m_chFirst = 0;
    char m_chSecond = 0;
    // NewString of ChangeSpaces, decoded.
    CString m_strText;
};

// Reads a decimal integer as atoi does: optional white space, optional sign, digits; anything else
// ends the number, and no digits read as 0. Values beyond int saturate.
int ReadInteger(std::string_view text);
