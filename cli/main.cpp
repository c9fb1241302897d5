// Entry point of vantrix-cli: builds the command line from the registered sub-commands and runs one.
// The only file that compiles CLI11.
#include "cli/CommandRegistry.h"
#include "cli/HelpExamples.h"
#include "res/CModuleVersion.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <map>
#include <sstream>
#include <type_traits>

namespace cli {

namespace {

std::vector<CommandSpec>& Registry()
{
    static std::vector<CommandSpec> registry;
    return registry;
}

// The parser's form of an argument: a positional, an option or a flag, filled into the struct's member.
CLI::Option* AddArg(CLI::App& sub, const ArgSpec& spec, void* args)
{
    CLI::Option* option = std::visit(
        [&](auto* member) {
            if constexpr (std::is_same_v<decltype(member), bool*>)
                return sub.add_flag(spec.name, *member, spec.help);
            else
                return sub.add_option(spec.name, *member, spec.help);
        },
        spec.bind(args));
    if (spec.required)
        option->required();
    switch (spec.check) {
    case ArgSpec::Check::None:
        break;
    case ArgSpec::Check::Positive:
        option->check(CLI::PositiveNumber);
        break;
    case ArgSpec::Check::NonNegative:
        option->check(CLI::NonNegativeNumber);
        break;
    case ArgSpec::Check::Range:
        option->check(CLI::Range(spec.low, spec.high));
        break;
    case ArgSpec::Check::OneOf:
        option->check(CLI::IsMember(spec.choices));
        break;
    }
    return option;
}

} // namespace

bool RegisterCommand(CommandSpec command)
{
    Registry().push_back(std::move(command));
    return true;
}

const std::vector<CommandSpec>& RegisteredCommands()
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

    // Every sub-command's argument struct lives until its command has run.
    std::vector<std::shared_ptr<void>> argStructs;
    std::map<std::string, CLI::App*> groups;
    const cli::CommandSpec* chosen = nullptr;
    const void* chosenArgs = nullptr;
    for (const cli::CommandSpec& command : cli::RegisteredCommands()) {
        CLI::App* parent = &app;
        if (!command.group.empty()) {
            CLI::App*& group = groups[command.group];
            if (!group) {
                group = app.add_subcommand(command.group, command.groupHelp);
                group->require_subcommand(1);
            }
            parent = group;
        }
        CLI::App* sub = parent->add_subcommand(command.name, command.help);
        if (!command.footer.empty())
            sub->footer(command.footer);
        std::shared_ptr<void> args = command.makeArgs();
        for (const cli::ArgSpec& spec : command.args)
            cli::AddArg(*sub, spec, args.get());
        sub->callback([&chosen, &chosenArgs, &command, raw = args.get()] {
            chosen = &command;
            chosenArgs = raw;
        });
        argStructs.push_back(std::move(args));
    }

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
    }
    int code = cli::kExitOk;
    try {
        if (chosen)
            code = chosen->run(chosenArgs);
    } catch (const cli::Exit& e) {
        code = e.code;
    }
    std::fflush(stdout);
    return code;
}
