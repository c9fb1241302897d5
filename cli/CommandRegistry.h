// The sub-commands of vantrix-cli as a table: each Cmd*.cpp file registers its own at static
// initialisation, describing its arguments as members of a plain struct and the function that runs it
// on the parsed struct. main.cpp builds the command line from the table; it is the only file that
// compiles the command-line parser.
//
// Adding an option is one more Arg line and one more struct member; adding a sub-command is one more
// Cmd*.cpp file.
//
// Errors: bad arguments never reach a command: the parser reports them and exits with kExitUsage.
// A command reports its own failures on standard error and returns the code of the table below.
// Threads: registration runs before main; everything else on the main thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace cli {

// Exit codes shared by the sub-commands; ExitStatus.h has their texts for the help and the manual.
constexpr int kExitOk = 0;
constexpr int kExitUsage = 1; // a bad option, argument or input; every error of the parser too
constexpr int kExitPortFailed = 2; // a serial port, or a file to read (a driver too), that does not open
constexpr int kExitIoFailed = 3; // a driver or another file that cannot be read or written
constexpr int kExitScriptError = 4; // a script command raised the invalid-argument error
constexpr int kExitConnectionLost = 5; // the device went away while the command ran
constexpr int kExitInterrupted = 130; // stopped by SIGINT before the end (128 + the signal)
constexpr int kExitTerminated = 143; // stopped by SIGTERM before the end

// Ends the running sub-command with an exit code from deep inside it: throw cli::Exit { code }.
struct Exit {
    int code;
};

// The member of an argument struct that an argument fills in; a bool member makes a flag.
using ArgTarget = std::variant<bool*, std::string*, std::vector<std::string>*, int*, std::size_t*,
    std::optional<long>*, std::optional<double>*, std::optional<std::uint32_t>*>;

// One positional argument ("FILE"), option ("--port") or flag ("--truncate") of a sub-command.
struct ArgDef {
    enum class Check { None, Positive, NonNegative, Range, OneOf };

    std::string name;
    std::string help;
    std::function<ArgTarget(void* args)> bind; // the member in a given argument struct
    bool required = false;
    Check check = Check::None;
    int low = 0; // Range: the bounds, both included
    int high = 0;
    std::vector<std::string> choices; // OneOf
    std::string typeName; // what the help shows for the value ("N", "8N1"); empty: the parser's own

    ArgDef& Required()
    {
        required = true;
        return *this;
    }
    ArgDef& Positive()
    {
        check = Check::Positive;
        return *this;
    }
    ArgDef& NonNegative()
    {
        check = Check::NonNegative;
        return *this;
    }
    ArgDef& InRange(int lowest, int highest)
    {
        check = Check::Range;
        low = lowest;
        high = highest;
        return *this;
    }
    ArgDef& OneOf(std::vector<std::string> values)
    {
        check = Check::OneOf;
        choices = std::move(values);
        return *this;
    }
};

// An argument bound to a member of the sub-command's argument struct: Arg("--port", &CaptureArgs::port,
// "Device to open").
template <class Args, class T> ArgDef Arg(std::string name, T Args::*member, std::string help)
{
    ArgDef argument;
    argument.name = std::move(name);
    argument.help = std::move(help);
    argument.bind = [member](void* args) -> ArgTarget { return &(static_cast<Args*>(args)->*member); };
    return argument;
}

// A sub-command: its name (under a group such as "driver" when group is set), its texts, its arguments
// in order, and how it runs on its parsed arguments.
struct CommandDef {
    std::string group; // empty: a sub-command of the root
    std::string groupHelp;
    std::string name;
    std::string help;
    std::string footer;
    std::vector<ArgDef> args;
    std::function<std::shared_ptr<void>()> makeArgs; // a fresh argument struct with its defaults
    std::function<int(const void* args)> run; // returns the exit code

    CommandDef& Footer(std::string text)
    {
        footer = std::move(text);
        return *this;
    }
    CommandDef& In(std::string groupName, std::string groupText)
    {
        group = std::move(groupName);
        groupHelp = std::move(groupText);
        return *this;
    }
    // More arguments after those given (a set that several sub-commands share).
    CommandDef& With(std::vector<ArgDef> more)
    {
        args.insert(args.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
        return *this;
    }
};

template <class Args>
CommandDef Command(
    std::string name, std::string help, std::vector<ArgDef> args, std::function<int(const Args&)> run)
{
    CommandDef command;
    command.name = std::move(name);
    command.help = std::move(help);
    command.args = std::move(args);
    command.makeArgs = [] { return std::static_pointer_cast<void>(std::make_shared<Args>()); };
    command.run
        = [run = std::move(run)](const void* parsed) { return run(*static_cast<const Args*>(parsed)); };
    return command;
}

// Called from a static initialiser in each Cmd*.cpp file; returns true so it can initialise a static bool.
bool RegisterCommand(CommandDef command);

// All registered sub-commands, in registration order.
const std::vector<CommandDef>& RegisteredCommands();

} // namespace cli
