// Warnings of control-code names that are none and of script arguments that are no numbers.
#include "cli/TextWarnings.h"

#include "records/CControlCode.h"
#include "script/CScriptCommand.h"
#include "script/CTokenizer.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace cli {

namespace {

// The lambda takes unsigned char because toupper is undefined for a negative char, which a byte
// above 127 would be where char is signed.
std::string Upper(std::string_view text)
{
    std::string upper(text);
    std::transform(
        upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
    return upper;
}

bool IsName(const std::string& word)
{
    return CControlCode::FindCode(word) >= 0;
}

// Other names that operators use for control characters, and the notation of each.
std::string Synonym(const std::string& upper)
{
    static const std::pair<const char*, const char*> kSynonyms[] = {
        { "TAB", "<HT>" },
        { "SPACE", "<SPC>" },
        { "ENTER", "<CR>" },
        { "RETURN", "<CR>" },
        { "NEWLINE", "<LF>" },
        { "NL", "<LF>" },
        { "CRLF", "<CR><LF>" },
        { "LFCR", "<LF><CR>" },
        { "NULL", "<NUL>" },
        { "BACKSPACE", "<BS>" },
        { "BELL", "<BEL>" },
        { "XON", "<DC1>" },
        { "XOFF", "<DC3>" },
    };
    for (const auto& [name, notation] : kSynonyms)
        if (upper == name)
            return notation;
    return {};
}

} // namespace

std::vector<std::string> NotationWarnings(std::string_view text)
{
    std::vector<std::string> warnings;
    // Each search resumes one character after the last '<', not after its '>'. In "<<TAB>" the
    // first try yields the word "<TAB", which is dropped for its '<', and the second try still
    // finds TAB.
    for (std::size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at + 1)) {
        const std::size_t close = text.find('>', at + 1);
        // With no '>' after this '<', no later '<' can have one either, so the scan ends.
        if (close == std::string_view::npos)
            break;
        // The word is a view into `text`, without the brackets.
        const std::string_view word = text.substr(at + 1, close - at - 1);
        if (word.empty() || word.size() > 12
            || !std::all_of(word.begin(), word.end(), [](unsigned char c) { return std::isalnum(c) != 0; }))
            continue;
        // The decoder looks at the first three characters at most: <ESC1> is ESC.
        if (IsName(std::string(word.substr(0, 3))))
            continue;
        const std::string upper = Upper(word);
        const std::string typed = "<" + std::string(word) + ">";
        std::string meant;
        std::string why;
        // The typed spelling has failed by now, so a match here is due to the case alone: "<esc1>"
        // gives ESC and the hint "<ESC>".
        if (IsName(upper.substr(0, 3))) {
            meant = "<" + upper.substr(0, 3) + ">";
            why = " (names are upper case)";
        } else if (const std::string synonym = Synonym(upper); !synonym.empty()) {
            // The notation may hold two codes, as "<CR><LF>" for CRLF, so it is taken whole with
            // its brackets.
            meant = synonym;
        } else if (upper != word) {
            continue; // a word in lower case between brackets is more likely meant as text
        }
        // The count includes the brackets, as they are sent too: "<TAB>" is 5 characters.
        std::string warning = "\"" + typed + "\" is no control-code name and stays as the "
            + std::to_string(typed.size()) + " characters typed";
        if (!meant.empty())
            warning += "; did you mean " + meant + "?" + why;
        else
            warning += "; the names are <NUL> to <US> (such as <CR>, <LF>, <HT>, <ESC>) and <SPC>";
        warnings.push_back(warning);
    }
    return warnings;
}

std::vector<std::string> ScriptArgumentWarnings(std::string_view command)
{
    // Parsing serves only to learn which command this is; the arguments are split again below,
    // since the warnings need them as typed.
    const CScriptCommand parsed = CScriptCommand::Parse(command);
    const std::size_t open = command.find('(');
    if (parsed.m_op == ScriptOp::None || open == std::string_view::npos)
        return {};
    // The closing parenthesis is still in this view, which is why the tokenizer below has ')'
    // among its delimiters.
    const std::string_view arguments = command.substr(open + 1);
    // These come first and for every recognized command with a parenthesis, including those that
    // leave by the default case with no number to check.
    std::vector<std::string> warnings = NotationWarnings(arguments);
    // The names of the arguments in order, empty for one that is no number.
    std::vector<const char*> numbers;
    // The tokens are matched to these names by order, so a list must start at the first argument;
    // arguments beyond its end are not checked as numbers.
    switch (parsed.m_op) {
    case ScriptOp::ChangeCharacter:
    case ScriptOp::InsertCharacter:
        numbers = { "Position" };
        break;
    case ScriptOp::RemoveCharacters:
        numbers = { "Position", "Count" };
        break;
    case ScriptOp::SkipCharacters:
        numbers = { "Number" };
        break;
    default:
        return warnings;
    }
    const std::string name(CScriptCommand::Name(parsed.m_op));
    CTokenizer tokens(arguments);
    for (const char* argument : numbers) {
        // A missing argument ends the check without a warning; only what was typed is judged.
        const std::optional<std::string_view> token = tokens.Next(" ,)");
        if (!token)
            break;
        // One sign is allowed and then digits alone: "-5" passes, while "-", "3x" and "1.5" are
        // reported.
        std::string_view digits = *token;
        if (!digits.empty() && (digits.front() == '+' || digits.front() == '-'))
            digits.remove_prefix(1);
        if (!digits.empty() && std::all_of(digits.begin(), digits.end(), [](unsigned char c) {
                return std::isdigit(c) != 0;
            }))
            continue;
        // The whole token goes in, sign included, so that the warning quotes the value for the
        // text as typed.
        const int reads = ReadInteger(*token);
        warnings.push_back("\"" + std::string(*token) + "\" in \"" + std::string(command)
            + "\" is no whole number; " + name + " reads its " + argument + " as " + std::to_string(reads));
    }
    return warnings;
}

} // namespace cli
