// CScript: a driver's script with its evaluation: choosing the input string of a received string and
// running script commands over it.
//
// The stored fields and Serialize come from CScriptRecord. Decoded input strings and parsed commands are
// cached, keyed on their raw texts, so the public fields may be edited at any time: an entry whose text
// changed is decoded or parsed again at its next use.
//
// Errors: ChangeCharacter with a position outside the output string, and a command that would make the
// output string longer than OutputLimit allows, raise CInvalidArgException out of ExecuteCommand and
// ExecuteSequence, and the output string then holds that command's unchanged input; ExecuteSequence
// also raises it for an input string without a command sequence. Unknown command names and texts
// without "(" change nothing and are not reported (the "script" trace shows them).
//
// Threads: one thread at a time per object, const calls included (they fill the caches).
#pragma once

#include "records/CScriptRecord.h"
#include "script/CScriptCommand.h"

#include <cstddef>
#include <vector>

class CScript : public CScriptRecord {
public:
    // Chooses the input string for a received string that begins with `received`: the first whose decoded
    // text begins with that character or with "~". Sets `chEnd` to the character that ends the string
    // (the last of the end-of-string text when set, else of the selected input string, or of the last
    // input string looked at when none is selected; unchanged when nothing supplies one) and `index` to
    // the selected input string or -1. TRUE when one was selected.
    BOOL FindInputString(char received, char& chEnd, int& index) const;

    // What a received string of `length` characters may become under its sequence: 64 times its length,
    // at least 1 MiB and at most 64 MiB. A command may always shrink a string; one that would grow it
    // beyond this fails.
    static constexpr std::size_t kMinOutputLimit = 1u << 20;
    static constexpr std::size_t kMaxOutputLimit = 64u << 20;
    static constexpr std::size_t kOutputGrowth = 64;
    static std::size_t OutputLimit(std::size_t length);

    // Carries out one command text on `input` and sets *output; a text that names no command leaves
    // *output as it was. Returns TRUE. `limit` is OutputLimit of the received string that a caller
    // running a sequence command by command started from; without it, that of `input`.
    BOOL ExecuteCommand(CString command, CString input, CString* output);
    BOOL ExecuteCommand(CString command, CString input, CString* output, std::size_t limit);

    // Runs the whole sequence of input string `index` over `output` in place, command by command,
    // as GetCommand and ExecuteCommand would for k = 0 to its length - 1, without copying; the limit
    // is OutputLimit of the string `output` holds when it is called.
    BOOL ExecuteSequence(int index, CString& output);

    // The eight commands: each sets *output from `input` and returns TRUE.
    BOOL ChangeCharacter(CString input, CString* output, int position, char fromCharacter, char toCharacter);
    BOOL ChangeCharacters(CString input, CString* output, char fromCharacter, char toCharacter);
    BOOL ChangeSpaces(CString input, CString* output, CString newString);
    BOOL InsertCharacter(CString input, CString* output, int position, char character);
    BOOL RemoveCharacters(CString input, CString* output, int position, int count);
    BOOL SkipCharacters(CString input, CString* output, int number);
    BOOL TrimAll(CString input, CString* output);
    BOOL TrimLeft(CString input, CString* output);

private:
    // The decoded first and last character of a text in control-code notation. A default entry is
    // correct for the empty text.
    struct DecodedText {
        CString raw;
        bool empty = true;
        char first = 0;
        char last = 0;
    };
    struct ParsedCommand {
        CString raw;
        CScriptCommand command;
    };

    static const DecodedText& Refresh(DecodedText& entry, const CString& raw);
    // The parsed form of a command text, from a small cache of recent texts.
    const CScriptCommand& Parsed(const CString& command);
    static BOOL Run(CString input, CString* output, const CScriptCommand& command);

    mutable DecodedText m_endOfStringCache;
    mutable std::vector<DecodedText> m_inputStringCache;
    std::vector<std::vector<ParsedCommand>> m_sequenceCache;
    std::vector<ParsedCommand> m_commandCache;
};
