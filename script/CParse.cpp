// Tokenising of string resources and the two control-code conversions.
#include "script/CParse.h"

#include "records/CControlCode.h"
#include "res/Strings.h"
#include "script/CTokenizer.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// Calls `sink` with every token of `text` until it returns false.
template <class Sink> void ForEachToken(std::string_view text, const char* delimiters, Sink sink)
{
    CTokenizer tokens(text);
    const std::string_view separators = delimiters ? std::string_view(delimiters) : std::string_view();
    while (auto token = tokens.Next(separators)) {
        if (!sink(*token))
            return;
    }
}

// Assigns the first tokens of `text` to `outputs` in order; outputs left over keep their value.
template <size_t N>
void AssignTokens(std::string_view text, const char* delimiters, const std::array<CString*, N>& outputs)
{
    size_t next = 0;
    ForEachToken(text, delimiters, [&](std::string_view token) {
        outputs[next++]->assign(token);
        return next < N;
    });
}

// The argument separators other than the space, which is <SPC>.
struct SeparatorName {
    std::string_view notation;
    char character;
};
constexpr std::array<SeparatorName, 2> kSeparatorNames { { { "<COMMA>", ',' }, { "<RPAREN>", ')' } } };

// Control-code decoding; with kArgument, the separator names of script arguments too.
template <bool kArgument> CString DecodeText(std::string_view text)
{
    // The longest control-code name has three letters; more are never collected.
    constexpr size_t kMaxName = 3;
    CString result;
    result.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        const SeparatorName* separator = nullptr;
        if constexpr (kArgument) {
            if (c == '<') {
                for (const SeparatorName& name : kSeparatorNames) {
                    if (text.substr(i).starts_with(name.notation))
                        separator = &name;
                }
            }
        }
        if (separator) {
            c = separator->character;
            i += separator->notation.size();
        } else if (c == '<') {
            size_t end = i + 1;
            while (end < text.size() && text[end] != '>' && end - (i + 1) < kMaxName)
                ++end;
            const int code = CControlCode::FindCode(text.substr(i + 1, end - (i + 1)));
            if (code >= 0) {
                c = static_cast<char>(code);
                // Whatever stands between the name and the next '>' is dropped with it (<ESC1> is ESC).
                const size_t close = text.find('>', end);
                i = close == std::string_view::npos ? text.size() : close + 1;
            } else {
                ++i;
            }
        } else {
            ++i;
        }
        // A decoded text ends before its first code 0, whether written <NUL> or present raw.
        if (c == '\0')
            break;
        result += c;
    }
    return result;
}

} // namespace

BOOL CParse::LoadTokens(unsigned id, CString& token1, CString& token2) const
{
    AssignTokens<2>(LoadString(id), m_pszDelimiters, { &token1, &token2 });
    return TRUE;
}

BOOL CParse::LoadTokens(unsigned id, CString& token1, CString& token2, CString& token3, CString& token4) const
{
    AssignTokens<4>(LoadString(id), m_pszDelimiters, { &token1, &token2, &token3, &token4 });
    return TRUE;
}

BOOL CParse::LoadTokenArray(unsigned id, CStringArray& array) const
{
    ForEachToken(LoadString(id), m_pszDelimiters, [&](std::string_view token) {
        array.emplace_back(token);
        return true;
    });
    return TRUE;
}

BOOL CParse::GetFirstToken(const CString& text, CString& token) const
{
    AssignTokens<1>(text, m_pszDelimiters, { &token });
    return TRUE;
}

BOOL CParse::EncodeControlCodes(CString& text) const
{
    text = Encode(text);
    return TRUE;
}

BOOL CParse::DecodeControlCodes(CString& text) const
{
    // Without a name to decode and a zero byte to end at, the text is its own decoding.
    if (std::memchr(text.data(), '<', text.size()) || std::memchr(text.data(), '\0', text.size()))
        text = Decode(text);
    return TRUE;
}

CString CParse::Encode(std::string_view raw)
{
    CString result;
    result.reserve(raw.size());
    for (const char c : raw) {
        const auto code = static_cast<unsigned char>(c);
        if (code < 32) {
            result += '<';
            result += CControlCode::GetCodeName(code);
            result += '>';
        } else {
            result += c;
        }
    }
    return result;
}

CString CParse::Decode(std::string_view text)
{
    return DecodeText<false>(text);
}

CString CParse::DecodeArgument(std::string_view text)
{
    return DecodeText<true>(text);
}
