// The examples of the sub-commands' --help.
#include "cli/HelpExamples.h"

namespace cli {

const std::vector<HelpExample>& HelpExamples()
{
    static const std::vector<HelpExample> examples = {
        { "", "vantrix-cli driver dump Balance.tbb" },
        { "driver", "vantrix-cli driver dump Balance.tbb > balance.json" },
        { "driver dump", "vantrix-cli driver dump Balance.tbb > balance.json" },
        { "driver write", "vantrix-cli driver write Balance.tbb < balance.json" },
        { "script", "vantrix-cli script apply '<SPC><SPC>N<SPC>12.5<CR>' 'TrimLeft()' 'SkipCharacters(1)'" },
        { "script apply",
            "vantrix-cli script apply '<SPC><SPC>N<SPC>12.5<CR>' 'TrimLeft()' 'SkipCharacters(1)'" },
        { "script select", "vantrix-cli script select Balance.tbb S" },
        { "send", "vantrix-cli send /dev/ttyUSB0 --settings Balance.tbb 'P<CR>' '^$Fprogram.hex^$F'" },
        { "capture",
            "vantrix-cli capture Balance.tbb --port /dev/ttyUSB0 --cells weighings.csv --idle-exit 5000" },
        { "ports", "vantrix-cli ports --json" },
        { "simulate",
            "vantrix-cli simulate --link /tmp/balance --send 'S<SPC><SPC>12.5<SPC>g<CR><LF>' --interval "
            "500" },
    };
    return examples;
}

} // namespace cli
