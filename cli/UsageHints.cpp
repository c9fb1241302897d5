// Suggestions for sub-commands and options that are none.
#include "cli/UsageHints.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <variant>

namespace cli {

namespace {

// Used on both sides of a comparison, so names match whatever their case; the text shown to the
// user keeps its own.
std::string Lowered(std::string_view text)
{
    std::string lower(text);
    std::transform(
        lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower;
}

// Edits (insert, delete, change, swap two neighbours) that turn a into b.
std::size_t Distance(std::string_view a, std::string_view b)
{
    // d[i][j] is the cost of turning the first i characters of a into the first j of b, so the
    // last cell holds the answer. Each cell needs only cells above or to the left of it, which the
    // row order has already filled.
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    // Against an empty string, the cost is the length: i deletions here, j insertions in the next
    // loop.
    for (std::size_t i = 0; i <= a.size(); ++i)
        d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j)
        d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({ d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change });
            // Two neighbours in swapped order cost one edit instead of two: "prot" to "port" is 1.
            // The tests for i and j above 1 keep the indexes from going below zero.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[a.size()][b.size()];
}

// True when `text` holds `word` as a word of its own, case ignored.
bool MentionsWord(std::string_view text, std::string_view word)
{
    const std::string lower = Lowered(text);
    const std::string wanted = Lowered(word);
    // A hit inside a longer word does not end the search: in "csvfile or csv" the first is
    // rejected and the second counts.
    for (std::size_t at = lower.find(wanted); at != std::string::npos; at = lower.find(wanted, at + 1)) {
        // Anything but a letter or digit bounds a word, so "csv" is also found in "csv-file".
        const bool startsWord = at == 0 || std::isalnum(static_cast<unsigned char>(lower[at - 1])) == 0;
        const std::size_t end = at + wanted.size();
        const bool endsWord
            = end == lower.size() || std::isalnum(static_cast<unsigned char>(lower[end])) == 0;
        if (startsWord && endsWord)
            return true;
    }
    return false;
}

// "-5" and "-0.5" are values, not options.
bool IsOption(const std::string& arg)
{
    // A lone "-" is too short to be an option and counts as an ordinary argument.
    return arg.size() > 1 && arg[0] == '-' && std::isdigit(static_cast<unsigned char>(arg[1])) == 0
        && arg[1] != '.';
}

// The option of `def` named `option`, or null.
const ArgDef* FindOption(const CommandDef& def, const std::string& option)
{
    for (const ArgDef& argument : def.args)
        if (argument.name == option)
            return &argument;
    return nullptr;
}

// An option that is no flag takes the next argument as its value.
bool TakesValue(const CommandDef& def, const ArgDef& argument)
{
    // The type of an argument shows only in the pointer that bind returns, and bind needs a struct
    // to point into. This one is made for the question and freed on return; nothing is stored in
    // it.
    const std::shared_ptr<void> args = def.makeArgs();
    return !std::holds_alternative<bool*>(argument.bind(args.get()));
}

// "--port" of "--port=/dev/ttyUSB0".
std::string OptionName(const std::string& arg)
{
    // Without a '=' find returns npos, and substr then gives the whole argument.
    return arg.substr(0, arg.find('='));
}

// An option that `def` (null: the program itself, whose options are `names`) does not have.
std::string UnknownOption(const std::string& command, const std::string& option, const CommandDef* def,
    std::vector<std::string> names)
{
    // Positional arguments are left out, as their names are nothing to type on the command line.
    if (def)
        for (const ArgDef& argument : def->args)
            if (IsOption(argument.name))
                names.push_back(argument.name);
    std::string meant = NearestName(option, names);
    if (meant.empty() && def && option.size() > 3) {
        // No name near: an option whose help speaks of the word ("--csv": the cells go to a CSV file).
        const std::string word = option.substr(option.find_first_not_of('-'));
        // The first option in the order of the definition wins when several help texts hold the
        // word.
        for (const ArgDef& argument : def->args)
            if (IsOption(argument.name) && MentionsWord(argument.help, word)) {
                meant = argument.name;
                break;
            }
    }
    std::string text = "vantrix-cli" + (command.empty() ? "" : " " + command) + ": unknown option " + option;
    return meant.empty() ? text : text + "; did you mean " + meant + "?";
}

std::string NoSubCommand(const std::string& path, const std::string& arg, std::vector<std::string> names)
{
    const std::string text
        = "vantrix-cli" + (path.empty() ? "" : " " + path) + ": \"" + arg + "\" is no sub-command";
    // This runs before the sort because NearestName settles a tie by the order of the names, which
    // is here the order of registration.
    if (const std::string meant = NearestName(arg, names); !meant.empty())
        return text + "; did you mean " + meant + "?";
    std::sort(names.begin(), names.end());
    std::string list;
    for (const std::string& name : names)
        list += (list.empty() ? "" : ", ") + name;
    return text + "; the sub-commands are " + list;
}

} // namespace

std::string NearestName(std::string_view word, const std::vector<std::string>& candidates)
{
    const std::string lower = Lowered(word);
    // The length without leading dashes, so that "--" does not raise the number of edits allowed.
    // For a word of dashes alone the search returns npos, and min turns that into a length of 0.
    const std::size_t bare = lower.size() - std::min(lower.size(), lower.find_first_not_of('-'));
    // "captur" has 6 characters and may differ by 2 edits, "--prot" has 4 that count and may
    // differ by 1.
    const std::size_t allowed = std::max<std::size_t>(1, bare / 3);
    std::string best;
    // Starting one above the limit lets the strict comparison below both enforce the limit and
    // keep the first of equally near names.
    std::size_t bestDistance = allowed + 1;
    for (const std::string& candidate : candidates) {
        const std::size_t distance = Distance(lower, Lowered(candidate));
        if (distance < bestDistance) {
            best = candidate;
            bestDistance = distance;
        }
    }
    if (!best.empty())
        return best;
    // A beginning of a longer name: "--idle" for "--idle-exit", when only one name begins so.
    std::string longer;
    // Shorter beginnings fit too many names to suggest one.
    if (bare >= 3)
        for (const std::string& candidate : candidates)
            if (Lowered(candidate).rfind(lower, 0) == 0) {
                // A second name with the same beginning makes the choice a guess, so none is
                // given. The same name listed twice would also count as two.
                if (!longer.empty())
                    return {};
                longer = candidate;
            }
    return longer;
}

std::string UsageHint(const std::vector<std::string>& args, const std::vector<CommandDef>& commands)
{
    std::string group;
    const CommandDef* chosen = nullptr;
    std::string path;
    // The walk follows the parser's levels: words pick a group or a sub-command until `chosen` is
    // set, and from then on only options are checked. The first word or option that is unknown
    // ends it with a sentence.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // What follows "--" is positional even when it starts with a dash, so there is nothing
        // left to judge.
        if (arg == "--")
            break;
        if (IsOption(arg)) {
            const std::string option = OptionName(arg);
            if (chosen) {
                // Help is accepted for any sub-command although its definition need not list it.
                if (option == "-h" || option == "--help")
                    continue;
                const ArgDef* known = FindOption(*chosen, option);
                if (!known)
                    return UnknownOption(path, option, chosen, { "--help" });
                // The value is skipped so that it is not judged as an option or a word itself. In
                // "--name=value" it is part of this argument, and the next one must still be
                // looked at.
                if (arg.find('=') == std::string::npos && TakesValue(*chosen, *known))
                    ++i;
            } else if (option != "-h" && option != "--help" && option != "--version") {
                return UnknownOption(path, option, nullptr, { "--help", "--version" });
            }
            continue;
        }
        if (chosen)
            continue; // a positional argument of the sub-command
        // A sub-command, or a group of them ("driver"), at this level.
        std::vector<std::string> names;
        // At the top level a grouped command is offered by its group's name, inside a group by its
        // own.
        for (const CommandDef& command : commands) {
            const bool here = group.empty() || command.group == group;
            const std::string& name = group.empty() && !command.group.empty() ? command.group : command.name;
            if (!here)
                continue;
            // Commands of one group all give the same name at the top level; it may appear once
            // only, or the list would repeat it and NearestName would take it for ambiguous.
            if (std::find(names.begin(), names.end(), name) == names.end())
                names.push_back(name);
            // The group must match too: a grouped command typed without its group is not chosen.
            if (arg == command.name && command.group == group)
                chosen = &command;
        }
        // A group is entered only from the top level, so groups do not nest.
        if (!chosen && group.empty()
            && std::any_of(
                commands.begin(), commands.end(), [&](const CommandDef& c) { return c.group == arg; }))
            group = arg;
        else if (!chosen)
            return NoSubCommand(path, arg, names);
        // Added only once the word is accepted, so a message names the path up to the wrong word,
        // as in "vantrix-cli driver: ...".
        path += (path.empty() ? "" : " ") + arg;
    }
    // Every word and option was known, so the fault is of another kind, such as a bad value, and
    // main prints the parser's own sentence.
    return {};
}

} // namespace cli
