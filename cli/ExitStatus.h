// The exit codes of vantrix-cli with their meanings: one table for the root --help, the footers of the
// sub-commands that list theirs, and (by hand) the README and the manual page.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

namespace cli {

struct ExitStatusRow {
    int code;
    const char* meaning;
};

// Every code of CommandRegistry.h in increasing order.
const std::vector<ExitStatusRow>& ExitStatusTable();

// "Exit status:" and one indented line per code, for a --help footer; only `codes` when given.
std::string ExitStatusHelp(std::initializer_list<int> codes = {});

} // namespace cli
