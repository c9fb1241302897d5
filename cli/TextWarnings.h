// What a text typed on the command line probably meant, where the system would take it otherwise without
// a word: a "<WORD>" that is no control-code name goes out as the characters typed, and a script
// argument that is no whole number reads as 0 (or as its leading digits).
//
// Errors: none; each function returns the warnings as sentences, empty when there is nothing to say.
// Threads: no state; any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cli {

// Each "<WORD>" of `text` that stays as it is because WORD is no control-code name, when it looks meant
// as one (upper case, a name in other case, or a usual other name such as TAB or CRLF), with the
// notation it probably meant.
std::vector<std::string> NotationWarnings(std::string_view text);

// Each argument of the script command `command` that must be a whole number (a Position, a Count, a
// Number) and is not, with what it reads as; and the notation warnings of its arguments.
std::vector<std::string> ScriptArgumentWarnings(std::string_view command);

} // namespace cli
