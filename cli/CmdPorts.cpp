// vantrix-cli ports: the serial devices of this machine, as the Communication page lists them, with
// what a user needs to know to pick one.
#include "cli/CommandRegistry.h"
#include "cli/SerialPortList.h"

#include <iostream>

namespace {

struct PortsArgs {
    bool json = false;
};

int RunPorts(const PortsArgs& args)
{
    const std::vector<cli::SerialPortInfo> ports = cli::ListSerialPorts();
    if (args.json)
        std::cout << cli::SerialPortsJson(ports).dump(2) << "\n";
    else
        std::cout << cli::SerialPortsText(ports);
    return cli::kExitOk;
}

const bool registered = cli::RegisterCommand(cli::Command<PortsArgs>("ports",
    "List the serial devices: path, by-id and by-path links, USB vendor, product and serial number, kernel "
    "driver, the programs that hold each, and whether you may open it",
    {
        cli::Arg("--json", &PortsArgs::json, "Print the list as JSON, one object per device"),
    },
    RunPorts));

} // namespace
