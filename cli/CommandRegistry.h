// The sub-commands of vantrix-cli: each Cmd*.cpp file adds its own at static initialisation.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <vector>

namespace cli {

// Adds one sub-command (with its options and callback) to the root application.
using CommandSetup = std::function<void(CLI::App& root)>;

// Called from a static initialiser in each Cmd*.cpp file; returns true so it can initialise a static bool.
bool RegisterCommand(CommandSetup setup);

// All registered set-up functions, in registration order.
const std::vector<CommandSetup>& RegisteredCommands();

// Exit codes shared by the sub-commands.
constexpr int kExitOk = 0;
constexpr int kExitUsage = 1; // also CLI11's own code for bad arguments
constexpr int kExitPortFailed = 2; // the serial port did not open
constexpr int kExitIoFailed = 3; // a file could not be read or written
constexpr int kExitScriptError = 4; // a script command raised the invalid-argument error

// Ends the running sub-command with an exit code: throw cli::Exit(code) from a callback.
struct Exit {
    int code;
};

} // namespace cli
