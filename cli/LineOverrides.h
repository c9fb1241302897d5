// Line settings given on the command line for one run of send or capture: --baud, --framing and --flow
// override what the driver's communication record holds; nothing is written back to the driver.
//
// Errors: ApplyLineOverrides refuses a bad value with a message that names the option and what it
// takes, and then leaves the record as it was (the caller exits with kExitUsage).
// Threads: plain values.
#pragma once

#include "cli/CommandRegistry.h"
#include "records/CCommParameter.h"

#include <optional>
#include <string>
#include <vector>

namespace cli {

// The option texts as given; an empty text leaves the record's value.
struct LineOverrides {
    std::string baud; // "4800": bits per second
    std::string framing; // "7E2": data bits 5 to 8, parity N, O, E, M or S, stop bits 1 or 2
    std::string flow; // none, xon (Xon/Xoff) or rts (RTS/CTS)
};

// The line settings of send and capture without a driver: a new driver's, 9600 baud, 8 data bits, no
// parity, 1 stop bit, but without flow control (a new driver's RTS/CTS would hold the line of a device
// that has no such wires).
CCommParameter DefaultLineSettings();

// Applies the overrides to parameter, all or none of them; the message of the first bad value otherwise.
std::optional<std::string> ApplyLineOverrides(const LineOverrides& overrides, CCommParameter& parameter);

// --baud, --framing and --flow, filled into the LineOverrides member `member` of a sub-command's
// argument struct.
template <class Args> std::vector<ArgDef> LineOverrideArgs(LineOverrides Args::*member)
{
    const auto arg
        = [member](std::string name, std::string type, std::string LineOverrides::*field, std::string help) {
              ArgDef argument;
              argument.name = std::move(name);
              argument.typeName = std::move(type);
              argument.help = std::move(help);
              argument.bind = [member, field](void* args) -> ArgTarget {
                  return &((static_cast<Args*>(args)->*member).*field);
              };
              return argument;
          };
    return {
        arg("--baud", "N", &LineOverrides::baud,
            "Line speed in bits per second for this run, instead of the driver's"),
        arg("--framing", "8N1", &LineOverrides::framing,
            "Data bits (5-8), parity (N, O, E, M, S) and stop bits (1, 2) for this run, such as 7E1"),
        arg("--flow", "{none,xon,rts}", &LineOverrides::flow,
            "Flow control for this run: none, xon (Xon/Xoff) or rts (RTS/CTS)"),
    };
}

} // namespace cli
