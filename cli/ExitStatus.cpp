// The exit codes of vantrix-cli and their texts.
#include "cli/ExitStatus.h"

#include "cli/CommandRegistry.h"

#include <algorithm>

namespace cli {

const std::vector<ExitStatusRow>& ExitStatusTable()
{
    static const std::vector<ExitStatusRow> table = {
        { kExitOk, "done" },
        { kExitUsage, "usage error: a bad option, argument or input" },
        { kExitPortFailed, "a port or a file that does not open" },
        { kExitIoFailed, "a driver or another file that cannot be read or written" },
        { kExitScriptError, "a script error that cost data" },
        { kExitConnectionLost, "the connection was lost" },
        { kExitInterrupted, "stopped by SIGINT before the end (send)" },
        { kExitTerminated, "stopped by SIGTERM before the end (send)" },
    };
    return table;
}

std::string ExitStatusHelp(std::initializer_list<int> codes)
{
    std::string text = "Exit status:";
    for (const ExitStatusRow& row : ExitStatusTable()) {
        if (codes.size() > 0 && std::find(codes.begin(), codes.end(), row.code) == codes.end())
            continue;
        std::string code = std::to_string(row.code);
        code.resize(std::max<std::size_t>(code.size() + 2, 5), ' ');
        text += "\n  " + code + row.meaning;
    }
    return text;
}

} // namespace cli
