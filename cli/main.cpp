// Entry point of vantrix-cli: builds the command tree from the registered sub-commands and runs one.
#include "cli/CommandRegistry.h"

#include <cstdio>
#include <iostream>

namespace cli {

static std::vector<CommandSetup>& Registry()
{
    static std::vector<CommandSetup> registry;
    return registry;
}

bool RegisterCommand(CommandSetup setup)
{
    Registry().push_back(std::move(setup));
    return true;
}

const std::vector<CommandSetup>& RegisteredCommands()
{
    return Registry();
}

} // namespace cli

int main(int argc, char** argv)
{
    CLI::App app { "vantrix-cli: Vantrix driver files, scripts and serial lines without a window" };
    app.require_subcommand(1);
    for (const auto& setup : cli::RegisteredCommands())
        setup(app);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e);
    } catch (const cli::Exit& e) {
        std::fflush(stdout);
        return e.code;
    }
    std::fflush(stdout);
    return cli::kExitOk;
}
