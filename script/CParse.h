// CParse: splits string resources into tokens and converts between raw text and control-code notation.
//
// Control-code notation writes a control character as its name between angle brackets (<CR>, <ESC>);
// <SPC> is read as a space but never written. A decoded text ends before its first code 0. Script
// arguments add <COMMA> and <RPAREN> (DecodeArgument).
//
// Errors: none. A missing resource, too few tokens or an unknown name in brackets leave the outputs as
// they were or the characters as ordinary text. Every operation returns TRUE.
//
// Threads: objects are short-lived locals; an object keeps no state between calls beyond its delimiters.
#pragma once

#include "records/Types.h"

#include <string_view>

class CParse {
public:
    // An object for the two conversions only (no delimiter set).
    CParse() = default;
    // An object whose tokenising splits at any character of `delimiters`, which it does not own.
    explicit CParse(const char* delimiters)
        : m_pszDelimiters(delimiters)
    {
    }

    // Load string `id` and assign its first two (or four) tokens in order; outputs for which no token
    // is left keep their value.
    BOOL LoadTokens(unsigned id, CString& token1, CString& token2) const;
    BOOL LoadTokens(unsigned id, CString& token1, CString& token2, CString& token3, CString& token4) const;
    // Load string `id` and append every token to `array`.
    BOOL LoadTokenArray(unsigned id, CStringArray& array) const;
    // Assign the first token of `text`; `token` keeps its value when the text has none.
    BOOL GetFirstToken(const CString& text, CString& token) const;

    BOOL EncodeControlCodes(CString& text) const;
    BOOL DecodeControlCodes(CString& text) const;

    // The same conversions as free-standing helpers, for callers that keep their own buffers.
    static CString Encode(std::string_view raw);
    static CString Decode(std::string_view notation);

    // Decodes one argument of a script command. Space, comma and ")" end an argument, so besides the
    // control codes (<SPC> for the space) the argument notation has a name for the other two:
    // <COMMA> for "," and <RPAREN> for ")". Whole names, with case; no driver held them before they had
    // a meaning (the control-code decoding leaves them as they are), so no script changes meaning.
    static CString DecodeArgument(std::string_view notation);

private:
    const char* m_pszDelimiters = nullptr;
};
