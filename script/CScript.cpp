// Selection of input strings and evaluation of script commands.
#include "script/CScript.h"

#include "records/CInvalidArgException.h"
#include "records/Trace.h"
#include "script/CParse.h"

namespace {

void TraceIgnored(const CString& command)
{
    if (TraceEnabled("script"))
        TraceLine("script", "command ignored (no known name before \"(\"): " + CParse::Encode(command));
}

} // namespace

const CScript::DecodedText& CScript::Refresh(DecodedText& entry, const CString& raw)
{
    if (entry.raw != raw) {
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

    m_inputStringCache.resize(m_arrInputStrings.size());
    for (size_t i = 0; i < m_arrInputStrings.size(); ++i) {
        const DecodedText& input = Refresh(m_inputStringCache[i], m_arrInputStrings[i]);
        if (input.empty)
            continue;
        if (!endFromText)
            chEnd = input.last;
        if (input.first == received || input.first == '~') {
            index = static_cast<int>(i);
            return TRUE;
        }
    }
    return FALSE;
}

BOOL CScript::ExecuteCommand(CString command, CString input, CString* output)
{
    const CScriptCommand parsed = CScriptCommand::Parse(command);
    if (parsed.m_op == ScriptOp::None) {
        TraceIgnored(command);
        return TRUE;
    }
    // On an error the output already holds the unchanged input, since Apply changes nothing then.
    *output = std::move(input);
    parsed.Apply(*output);
    return TRUE;
}

BOOL CScript::ExecuteSequence(int index, CString& output)
{
    if (index < 0 || static_cast<size_t>(index) >= m_arrSequences.size() || !m_arrSequences[index])
        throw CInvalidArgException("input string " + std::to_string(index) + " has no command sequence");
    const CStringArray& sequence = *m_arrSequences[index];
    if (m_sequenceCache.size() < m_arrSequences.size())
        m_sequenceCache.resize(m_arrSequences.size());
    std::vector<ParsedCommand>& parsed = m_sequenceCache[index];
    parsed.resize(sequence.size());
    for (size_t k = 0; k < sequence.size(); ++k) {
        ParsedCommand& entry = parsed[k];
        if (entry.raw != sequence[k]) {
            entry.raw = sequence[k];
            entry.command = CScriptCommand::Parse(entry.raw);
            if (entry.command.m_op == ScriptOp::None)
                TraceIgnored(entry.raw);
        }
        entry.command.Apply(output);
    }
    return TRUE;
}

BOOL CScript::Run(CString input, CString* output, const CScriptCommand& command)
{
    *output = std::move(input);
    command.Apply(*output);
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

BOOL CScript::ChangeSpaces(CString input, CString* output, CString newString)
{
    CScriptCommand command = Command(ScriptOp::ChangeSpaces);
    command.m_strText = std::move(newString);
    return Run(std::move(input), output, command);
}

BOOL CScript::InsertCharacter(CString input, CString* output, int position, char character)
{
    return Run(std::move(input), output, Command(ScriptOp::InsertCharacter, position, 0, character));
}

BOOL CScript::RemoveCharacters(CString input, CString* output, int position, int count)
{
    return Run(std::move(input), output, Command(ScriptOp::RemoveCharacters, position, count));
}

BOOL CScript::SkipCharacters(CString input, CString* output, int number)
{
    return Run(std::move(input), output, Command(ScriptOp::SkipCharacters, number));
}

BOOL CScript::TrimAll(CString input, CString* output)
{
    return Run(std::move(input), output, Command(ScriptOp::TrimAll));
}

BOOL CScript::TrimLeft(CString input, CString* output)
{
    return Run(std::move(input), output, Command(ScriptOp::TrimLeft));
}
