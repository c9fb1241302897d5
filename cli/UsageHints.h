// What a command line that the parser refused probably meant: the nearest sub-command for a word that
// is none ("captur": did you mean capture?), the nearest option for one the sub-command does not have
// ("--csv": did you mean --cells?, found by the word in the option's help when no name is near).
//
// Errors: none; UsageHint returns the sentence to print in place of the parser's, or empty when it has
// nothing better to say.
// Threads: no state; any thread.
#pragma once

#include "cli/CommandRegistry.h"

#include <string>
#include <string_view>
#include <vector>

namespace cli {

// The command line after the program's name, against the registered sub-commands.
std::string UsageHint(const std::vector<std::string>& args, const std::vector<CommandDef>& commands);

// The candidate nearest to `word` by edit distance (at most a third of the word, and 1 for a short
// one), or by being a longer form of it; empty when none is near.
std::string NearestName(std::string_view word, const std::vector<std::string>& candidates);

} // namespace cli
