// Splitting a command string at a pair of special-command marks.
#include "comm/CParseCommand.h"

// Looks for the second mark only behind the first: with mark "^$F", "ab^$Fx^$Fcd" gives before
// "ab", argument "x", command and rest "cd", and returns 1.
int CParseCommand::Parse(
    const CString& mark, CString& command, CString& before, CString& argument, CString& rest)
{
    before.clear();
    argument.clear();
    rest.clear();
    std::size_t first = command.find(mark);
    // An empty mark would match at 0 twice and pass for a pair.
    if (first == CString::npos || mark.empty())
        return -1;
    before = command.substr(0, first);
    CString tail = command.substr(first + mark.size());
    std::size_t second = tail.find(mark);
    if (second == CString::npos) {
        argument = command.substr(first);
        return -1;
    }
    argument = tail.substr(0, second);
    command = tail.substr(second + mark.size());
    rest = command;
    return static_cast<int>(second);
}
