// Selection of input strings and evaluation of script commands.
#include "script/CScript.h"

#include "records/CInvalidArgException.h"
#include "records/Trace.h"
#include "script/CParse.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// Equality of two texts, eight bytes at a time: the cache checks a few short command texts for every
// received string, where a library call per text costs more than the comparison.
inline bool SameText(const CString& a, const CString& b)
{
    const size_t n = a.size();
    if (n != b.size())
        return false;
    const char* p = a.data();
    const char* q = b.data();
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        // memcpy reads the eight bytes without requiring `p + i` or `q + i` to be aligned.
        std::uint64_t x, y;
        std::memcpy(&x, p + i, 8);
        std::memcpy(&y, q + i, 8);
        if (x != y)
            return false;
    }
    // Compares the tail of fewer than eight bytes: for 11 characters, one block and then 3 single
    // bytes.
    for (; i < n; ++i) {
        if (p[i] != q[i])
            return false;
    }
    return true;
}

void TraceIgnored(const CString& command)
{
    if (TraceEnabled("script"))
        TraceLine("script", "command ignored (no known name before \"(\"): " + CParse::Encode(command));
}

} // namespace

// Decodes only when `raw` differs from the text the entry was made from. The flags must change
// together with entry.raw, since a matching raw text is taken as proof that they are current.
const CScript::DecodedText& CScript::Refresh(DecodedText& entry, const CString& raw)
{
    if (!SameText(entry.raw, raw)) {
        const CString decoded = CParse::Decode(raw);
        entry.raw = raw;
        entry.empty = decoded.empty();
        entry.first = entry.empty ? '\0' : decoded.front();
        entry.last = entry.empty ? '\0' : decoded.back();
    }
    return entry;
}

BOOL CScript::FindInputString(char received, char& chEnd, int& index) const
{
    index = -1;
    // An end-of-string text that decodes to nothing has no last character; it counts as not set.
    const DecodedText& endOfString = Refresh(m_endOfStringCache, m_strEndOfString);
    const bool endFromText = !endOfString.empty;
    if (endFromText)
        chEnd = endOfString.last;

    // Entries belong to positions, not texts: after an insertion in the middle the shifted ones no
    // longer match and are decoded again by Refresh.
    m_inputStringCache.resize(m_arrInputStrings.size());
    for (size_t i = 0; i < m_arrInputStrings.size(); ++i) {
        const DecodedText& input = Refresh(m_inputStringCache[i], m_arrInputStrings[i]);
        if (input.empty)
            continue;
        // Overwritten for each non-empty string up to the match, so without a match the last
        // non-empty one supplies the end character.
        if (!endFromText)
            chEnd = input.last;
        // The first hit in list order wins, so a string beginning with "~" hides all those after
        // it.
        if (input.first == received || input.first == '~') {
            index = static_cast<int>(i);
            return TRUE;
        }
    }
    return FALSE;
}

std::size_t CScript::OutputLimit(std::size_t length)
{
    const std::size_t grown
        = length > kMaxOutputLimit / kOutputGrowth ? kMaxOutputLimit : length * kOutputGrowth;
    return std::clamp(grown, kMinOutputLimit, kMaxOutputLimit);
}

BOOL CScript::ExecuteCommand(CString command, CString input, CString* output)
{
    const std::size_t limit = OutputLimit(input.size());
    return ExecuteCommand(std::move(command), std::move(input), output, limit);
}

BOOL CScript::ExecuteCommand(CString command, CString input, CString* output, std::size_t limit)
{
    const CScriptCommand& parsed = Parsed(command);
    if (parsed.m_op == ScriptOp::None)
        return TRUE;
    // On an error the output already holds the unchanged input, since Apply changes nothing then.
    *output = std::move(input);
    parsed.Apply(*output, limit);
    return TRUE;
}

// The reference points into m_commandCache and holds only until the next call, which may erase or
// move entries.
const CScriptCommand& CScript::Parsed(const CString& command)
{
    for (const ParsedCommand& entry : m_commandCache) {
        if (SameText(entry.raw, command))
            return entry.command;
    }
    // A handful of texts recur in a driver; beyond that the oldest entry makes room.
    constexpr size_t kCommandCacheSize = 32;
    if (m_commandCache.size() >= kCommandCacheSize)
        m_commandCache.erase(m_commandCache.begin());
    m_commandCache.push_back({ command, CScriptCommand::Parse(command) });
    // Tracing happens only when a text enters the cache, so an ignored command that recurs is not
    // reported on each hit.
    if (m_commandCache.back().command.m_op == ScriptOp::None)
        TraceIgnored(command);
    return m_commandCache.back().command;
}

BOOL CScript::ExecuteSequence(int index, CString& output)
{
    if (index < 0 || static_cast<size_t>(index) >= m_arrSequences.size() || !m_arrSequences[index])
        throw CInvalidArgException("input string " + std::to_string(index) + " has no command sequence");
    const CStringArray& sequence = *m_arrSequences[index];
    if (m_sequenceCache.size() <= static_cast<size_t>(index))
        m_sequenceCache.resize(m_arrSequences.size());
    std::vector<ParsedCommand>& parsed = m_sequenceCache[index];
    const std::size_t limit = OutputLimit(output.size());
    if (parsed.size() != sequence.size())
        parsed.resize(sequence.size());
    for (size_t k = 0; k < sequence.size(); ++k) {
        ParsedCommand& entry = parsed[k];
        // Comparing the raw text is what keeps the cache true to edits of the public fields.
        if (!SameText(entry.raw, sequence[k])) {
            entry.raw = sequence[k];
            entry.command = CScriptCommand::Parse(entry.raw);
            if (entry.command.m_op == ScriptOp::None)
                TraceIgnored(entry.raw);
        }
        entry.command.Apply(output, limit);
    }
    return TRUE;
}

BOOL CScript::Run(CString input, CString* output, const CScriptCommand& command)
{
    const std::size_t limit = OutputLimit(input.size());
    *output = std::move(input);
    command.Apply(*output, limit);
    return TRUE;
}

namespace {

CScriptCommand Command(ScriptOp op, int first = 0, int second = 0, char chFirst = 0, char chSecond = 0)
{
    CScriptCommand command;
    command.m_op = op;
    command.m_nFirst = first;
    command.m_nSecond = second;
    command.m_chFirst = chFirst;
    command.m_chSecond = chSecond;
    return command;
}

} // namespace

// `fromCharacter` travels in m_chFirst, which Apply writes at the zero-based `position`;
// `toCharacter` goes to m_chSecond, which this operation does not read.
BOOL CScript::ChangeCharacter(
    CString input, CString* output, int position, char fromCharacter, char toCharacter)
{
    return Run(std::move(input), output,
        Command(ScriptOp::ChangeCharacter, position, 0, fromCharacter, toCharacter));
}

BOOL CScript::ChangeCharacters(CString input, CString* output, char fromCharacter, char toCharacter)
{
    return Run(
        std::move(input), output, Command(ScriptOp::ChangeCharacters, 0, 0, fromCharacter, toCharacter));
}

// `newString` is used as given, whereas a parsed command text has its argument decoded first. Each
// run of spaces becomes one copy: "a  b" with "-" gives "a-b".
BOOL CScript::ChangeSpaces(CString input, CString* output, CString newString)
{
    CScriptCommand command = Command(ScriptOp::ChangeSpaces);
    command.m_strText = std::move(newString);
    return Run(std::move(input), output, command);
}

// Apply clamps the position to the text: for "abc", 10 appends and -1 puts the character in front.
BOOL CScript::InsertCharacter(CString input, CString* output, int position, char character)
{
    return Run(std::move(input), output, Command(ScriptOp::InsertCharacter, position, 0, character));
}

// Position 1 and count 2 turn "abcdef" into "adef". Position 27 is special: it removes each ESC
// together with the count - 1 characters after it.
BOOL CScript::RemoveCharacters(CString input, CString* output, int position, int count)
{
    return Run(std::move(input), output, Command(ScriptOp::RemoveCharacters, position, count));
}

// A number below 1 changes nothing; one beyond the length empties the text.
BOOL CScript::SkipCharacters(CString input, CString* output, int number)
{
    return Run(std::move(input), output, Command(ScriptOp::SkipCharacters, number));
}

// Removes inner spaces as well, but no tabs or line ends: " a b " becomes "ab".
BOOL CScript::TrimAll(CString input, CString* output)
{
    return Run(std::move(input), output, Command(ScriptOp::TrimAll));
}

// Unlike TrimAll, this also strips codes 9 to 13, but only ahead of the first other character.
BOOL CScript::TrimLeft(CString input, CString* output)
{
    return Run(std::move(input), output, Command(ScriptOp::TrimLeft));
}
