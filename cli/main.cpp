// Entry point of vantrix-cli: builds the command tree from the registered sub-commands and runs one.
#include "cli/CommandRegistry.h"
#include "cli/HelpExamples.h"
#include "res/CModuleVersion.h"

#include <cstdio>
#include <iostream>
#include <sstream>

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
    std::string version = ProgramVersionText("vantrix-cli");
    version.pop_back(); // CLI11 ends the text with its own line feed
    app.set_version_flag("--version", version);
    for (const auto& setup : cli::RegisteredCommands())
        setup(app);
    // Every --help ends with its example, after the sub-command's own footer.
    for (const cli::HelpExample& e : cli::HelpExamples()) {
        CLI::App* command = &app;
        std::istringstream path { std::string(e.command) };
        for (std::string name; command && path >> name;) {
            CLI::App* next = nullptr;
            for (CLI::App* sub : command->get_subcommands({}))
                if (sub->get_name() == name)
                    next = sub;
            command = next;
        }
        if (!command)
            continue;
        const std::string footer = command->get_footer();
        command->footer((footer.empty() ? "" : footer + "\n\n") + "Example:\n  " + std::string(e.example));
    }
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
