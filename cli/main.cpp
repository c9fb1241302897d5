// Entry point of vantrix-cli: builds the command line from the registered sub-commands and runs one.
// The only file that compiles CLI11.
#include "cli/CommandRegistry.h"
#include "cli/ExitStatus.h"
#include "cli/HelpExamples.h"
#include "cli/UsageHints.h"
#include "res/CModuleVersion.h"

#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <sstream>
#include <type_traits>

namespace cli {

namespace {

std::vector<CommandDef>& Registry()
{
    static std::vector<CommandDef> registry;
    return registry;
}

// A number check that says what the option takes in words ("--interval: takes 0 or a larger number, not
// -5"); CLI11's own checks on a double print the double's whole range as their bound.
CLI::Validator NumberCheck(std::string name, std::string takes, std::function<bool(double)> ok)
{
    return CLI::Validator(
        [takes = std::move(takes), ok = std::move(ok)](std::string& text) -> std::string {
            const char* begin = text.c_str();
            char* end = nullptr;
            const double value = std::strtod(begin, &end);
            if (end == begin || *end != '\0')
                return "takes " + takes + ", not \"" + text + "\"";
            return ok(value) ? std::string() : "takes " + takes + ", not " + text;
        },
        std::move(name));
}

// The parser's form of an argument: a positional, an option or a flag, filled into the struct's member.
CLI::Option* AddArg(CLI::App& sub, const ArgDef& argument, void* args)
{
    CLI::Option* option = std::visit(
        [&](auto* member) {
            using Member = std::remove_pointer_t<decltype(member)>;
            if constexpr (std::is_same_v<Member, bool>) {
                return sub.add_flag(argument.name, *member, argument.help);
            } else {
                CLI::Option* added = sub.add_option(argument.name, *member, argument.help);
                // A number with a default shows it in the help: "--repeat INT:NONNEGATIVE [1]".
                if constexpr (std::is_same_v<Member, int> || std::is_same_v<Member, std::size_t>)
                    added->capture_default_str();
                return added;
            }
        },
        argument.bind(args));
    if (argument.required)
        option->required();
    if (!argument.typeName.empty())
        option->type_name(argument.typeName);
    switch (argument.check) {
    case ArgDef::Check::None:
        break;
    case ArgDef::Check::Positive:
        option->check(NumberCheck("POSITIVE", "a number greater than 0", [](double v) { return v > 0; }));
        break;
    case ArgDef::Check::NonNegative:
        option->check(NumberCheck("NONNEGATIVE", "0 or a larger number", [](double v) { return v >= 0; }));
        break;
    case ArgDef::Check::Range:
        option->check(NumberCheck(
            "INT in [" + std::to_string(argument.low) + " - " + std::to_string(argument.high) + "]",
            "a whole number from " + std::to_string(argument.low) + " to " + std::to_string(argument.high),
            [low = argument.low, high = argument.high](
                double v) { return v >= low && v <= high && v == std::floor(v); }));
        break;
    case ArgDef::Check::OneOf:
        option->check(CLI::IsMember(argument.choices));
        break;
    }
    return option;
}

} // namespace

bool RegisterCommand(CommandDef command)
{
    Registry().push_back(std::move(command));
    return true;
}

const std::vector<CommandDef>& RegisteredCommands()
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
    app.footer(cli::ExitStatusHelp());

    // Every sub-command's argument struct lives until its command has run.
    std::vector<std::shared_ptr<void>> argStructs;
    std::map<std::string, CLI::App*> groups;
    const cli::CommandDef* chosen = nullptr;
    const void* chosenArgs = nullptr;
    for (const cli::CommandDef& command : cli::RegisteredCommands()) {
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
        for (const cli::ArgDef& argument : command.args)
            cli::AddArg(*sub, argument, args.get());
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
        // --help and --version end here with 0; every parse error is a usage error, whatever CLI11's
        // own code for it (105, 106, 109, ...). A word that is nearly a sub-command or an option is
        // named with what it probably meant, in place of the parser's sentence.
        if (e.get_exit_code() != 0) {
            if (const std::string hint = cli::UsageHint({ argv + 1, argv + argc }, cli::RegisteredCommands());
                !hint.empty()) {
                std::fprintf(stderr, "%s\nRun with --help for more information.\n", hint.c_str());
                return cli::kExitUsage;
            }
        }
        return app.exit(e) == 0 ? cli::kExitOk : cli::kExitUsage;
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
