// Reading a script command text and the in-place effect of each of the eight commands.
#include "script/CScriptCommand.h"

#include "records/CInvalidArgException.h"
#include "script/CParse.h"
#include "script/CTokenizer.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>

namespace {

constexpr std::array<std::string_view, 8> kNames = { "ChangeCharacter", "ChangeCharacters", "ChangeSpaces",
    "InsertCharacter", "RemoveCharacters", "SkipCharacters", "TrimAll", "TrimLeft" };

constexpr std::string_view kSeparators = " ,)";
// The second argument of ChangeCharacters may be a comma.
constexpr std::string_view kSeparatorsKeepComma = " )";

// The code of ESC; RemoveCharacters at this position removes escape sequences instead.
constexpr int kEscapePosition = 27;
constexpr char kEsc = 27;

bool IsWhite(char c)
{
    return c == ' ' || (c >= 9 && c <= 13);
}

char FirstDecoded(std::optional<std::string_view> token)
{
    if (!token)
        return 0;
    const CString decoded = CParse::DecodeArgument(*token);
    return decoded.empty() ? '\0' : decoded.front();
}

int Integer(std::optional<std::string_view> token)
{
    return token ? ReadInteger(*token) : 0;
}

// Left(n) + middle + Right(m) with the clamping of the language: none for n < 1, all for n >= length.
using Length = std::int64_t;

std::string_view Left(std::string_view s, Length n)
{
    return n < 1 ? std::string_view() : s.substr(0, static_cast<size_t>(std::min<Length>(n, s.size())));
}

std::string_view Right(std::string_view s, Length n)
{
    if (n < 1)
        return {};
    const auto count = static_cast<size_t>(std::min<Length>(n, s.size()));
    return s.substr(s.size() - count);
}

[[noreturn, gnu::noinline]] void ThrowPositionOutside(Length position, Length length)
{
    throw CInvalidArgException("ChangeCharacter: position " + std::to_string(position)
        + " is outside the output string of " + std::to_string(length) + " characters");
}

[[noreturn, gnu::noinline]] void ThrowTooLong(ScriptOp op, Length grown, Length length, std::size_t limit)
{
    throw CInvalidArgException(std::string(CScriptCommand::Name(op)) + ": the output string of "
        + std::to_string(length) + " characters would grow to " + std::to_string(grown) + ", more than the "
        + std::to_string(limit) + " a received string may become");
}

// A command may shrink any text, but grow one only up to the limit.
inline void CheckGrowth(ScriptOp op, Length grown, Length length, std::size_t limit)
{
    if (grown > length && grown > static_cast<Length>(limit))
        ThrowTooLong(op, grown, length, limit);
}

// Every `from` becomes `to`. The characters are locals and every byte is stored, so the compiler can
// vectorise the loop (with the command's own fields it must assume the text may overwrite them).
void ReplaceAll(CString& text, char from, char to)
{
    char* p = text.data();
    const size_t n = text.size();
    for (size_t i = 0; i < n; ++i)
        p[i] = p[i] == from ? to : p[i];
}

// Left(Position) + Right(Length - Position - Count): a negative Count repeats characters.
[[gnu::noinline]] void RemoveRange(CString& text, int position, int count, std::size_t limit)
{
    const Length length = static_cast<Length>(text.size());
    if (position >= 0 && count >= 0) {
        // The usual form needs no copy: it removes Count characters from Position on.
        text.erase(static_cast<size_t>(std::min<Length>(position, length)), static_cast<size_t>(count));
        return;
    }
    const Length right = std::clamp<Length>(length - position - count, 0, length);
    CheckGrowth(ScriptOp::RemoveCharacters, std::clamp<Length>(position, 0, length) + right, length, limit);
    const std::string_view s(text);
    CString result(Left(s, position));
    result += Right(s, length - position - count);
    text = std::move(result);
}

[[gnu::noinline]] void ChangeSpacesInPlace(CString& text, const CString& replacement, std::size_t limit)
{
    if (text.find(' ') == CString::npos)
        return;
    if (replacement.size() > 1) {
        // Only a NewString longer than one space can make the text longer: count what it becomes.
        Length runs = 0;
        Length spaces = 0;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == ' ') {
                ++spaces;
                runs += i == 0 || text[i - 1] != ' ';
            }
        }
        const Length length = static_cast<Length>(text.size());
        CheckGrowth(ScriptOp::ChangeSpaces, length - spaces + runs * static_cast<Length>(replacement.size()),
            length, limit);
    }
    CString result;
    result.reserve(text.size() + replacement.size());
    for (size_t i = 0; i < text.size();) {
        if (text[i] == ' ') {
            while (i < text.size() && text[i] == ' ')
                ++i;
            result += replacement;
        } else {
            result += text[i++];
        }
    }
    text = std::move(result);
}

[[gnu::noinline]] void RemoveEscapes(CString& text, int count)
{
    // A count below 1 would never remove the ESC it found; the text stays as it is.
    if (count < 1)
        return;
    const size_t first = text.find(kEsc);
    if (first == CString::npos)
        return;
    // Every ESC is removed with the count - 1 characters after it, ESCs among them included; one pass
    // from the first ESC on gives what removing at the first ESC over and over would.
    size_t out = first;
    for (size_t i = first; i < text.size();) {
        if (text[i] == kEsc) {
            i += std::min<size_t>(static_cast<size_t>(count), text.size() - i);
        } else {
            text[out++] = text[i++];
        }
    }
    text.resize(out);
}

} // namespace

int ReadInteger(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && IsWhite(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    std::int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > static_cast<std::int64_t>(INT_MAX) + 1)
            break;
    }
    if (negative)
        value = -value;
    return static_cast<int>(std::clamp<std::int64_t>(value, INT_MIN, INT_MAX));
}

std::string_view CScriptCommand::Name(ScriptOp op)
{
    const auto index = static_cast<size_t>(op);
    return index < kNames.size() ? kNames[index] : std::string_view();
}

CScriptCommand CScriptCommand::Parse(std::string_view text)
{
    CScriptCommand command;
    const size_t open = text.find('(');
    if (open == std::string_view::npos)
        return command;
    const std::string_view name = text.substr(0, open);
    const auto* found = std::find(kNames.begin(), kNames.end(), name);
    if (found == kNames.end())
        return command;
    command.m_op = static_cast<ScriptOp>(found - kNames.begin());

    // Arguments run from after the first "(" to the end of the text; everything after ")" is read too.
    CTokenizer args(text.substr(open + 1));
    switch (command.m_op) {
    case ScriptOp::ChangeSpaces:
        if (auto token = args.Next(kSeparators))
            command.m_strText = CParse::DecodeArgument(*token);
        break;
    case ScriptOp::ChangeCharacters:
        command.m_chFirst = FirstDecoded(args.Next(kSeparators));
        command.m_chSecond = FirstDecoded(args.Next(kSeparatorsKeepComma));
        break;
    case ScriptOp::ChangeCharacter:
        command.m_nFirst = Integer(args.Next(kSeparators));
        command.m_chFirst = FirstDecoded(args.Next(kSeparators));
        command.m_chSecond = FirstDecoded(args.Next(kSeparators));
        break;
    case ScriptOp::InsertCharacter:
        command.m_nFirst = Integer(args.Next(kSeparators));
        command.m_chFirst = FirstDecoded(args.Next(kSeparators));
        break;
    case ScriptOp::RemoveCharacters:
        command.m_nFirst = Integer(args.Next(kSeparators));
        command.m_nSecond = Integer(args.Next(kSeparators));
        break;
    case ScriptOp::SkipCharacters:
        command.m_nFirst = Integer(args.Next(kSeparators));
        break;
    case ScriptOp::TrimAll:
    case ScriptOp::TrimLeft:
    case ScriptOp::None:
        break;
    }
    return command;
}

void CScriptCommand::Apply(CString& text, std::size_t limit) const
{
    const Length length = static_cast<Length>(text.size());
    switch (m_op) {
    case ScriptOp::ChangeCharacter:
        if (m_nFirst < 0 || m_nFirst >= length)
            ThrowPositionOutside(m_nFirst, length);
        // The second argument is written; the third is read and has no effect.
        text[static_cast<size_t>(m_nFirst)] = m_chFirst;
        break;
    case ScriptOp::ChangeCharacters:
        ReplaceAll(text, m_chFirst, m_chSecond);
        break;
    case ScriptOp::ChangeSpaces:
        ChangeSpacesInPlace(text, m_strText, limit);
        break;
    case ScriptOp::InsertCharacter:
        CheckGrowth(m_op, length + 1, length, limit);
        text.insert(static_cast<size_t>(std::clamp<Length>(m_nFirst, 0, length)), 1, m_chFirst);
        break;
    case ScriptOp::RemoveCharacters:
        if (m_nFirst == kEscapePosition)
            RemoveEscapes(text, m_nSecond);
        else
            RemoveRange(text, m_nFirst, m_nSecond, limit);
        break;
    case ScriptOp::SkipCharacters:
        if (m_nFirst > 0)
            text.erase(0, static_cast<size_t>(std::min<Length>(m_nFirst, length)));
        break;
    case ScriptOp::TrimAll:
        text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
        break;
    case ScriptOp::TrimLeft: {
        size_t first = 0;
        while (first < text.size() && IsWhite(text[first]))
            ++first;
        if (first > 0)
            text.erase(0, first);
        break;
    }
    case ScriptOp::None:
        break;
    }
}
