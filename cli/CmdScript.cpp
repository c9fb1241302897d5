// vantrix-cli script apply / select: a driver's script language without a port or a window.
#include "cli/CommandRegistry.h"

#include "cli/DriverArgument.h"
#include "cli/TextWarnings.h"

#include "records/CInvalidArgException.h"
#include "records/DriverFiles.h"
#include "script/CParse.h"
#include "script/CScript.h"
#include "script/CScriptCommand.h"

#include <algorithm>
#include <cctype>
#include <iostream>
#include <memory>

namespace {

// The text of a character for a terminal: control-code notation, a space as <SPC> so it stays visible.
std::string Visible(char c)
{
    return c == ' ' ? "<SPC>" : CParse::Encode(std::string(1, c));
}

bool SameIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(),
            [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

// Why a command text does nothing, with the form it probably meant; empty when it is a command. The
// script runs such a text as no command at all, so the sequence goes on without a word.
std::string NotACommand(const std::string& command)
{
    if (CScriptCommand::Parse(command).m_op != ScriptOp::None)
        return {};
    const std::size_t open = command.find('(');
    std::string_view name = std::string_view(command).substr(0, open);
    while (!name.empty() && std::isspace(static_cast<unsigned char>(name.front())))
        name.remove_prefix(1);
    while (!name.empty() && std::isspace(static_cast<unsigned char>(name.back())))
        name.remove_suffix(1);
    std::string text = "\"" + command + "\" is not a script command and does nothing";
    std::string names;
    for (int op = 0; op < static_cast<int>(ScriptOp::None); ++op) {
        const std::string_view known = CScriptCommand::Name(static_cast<ScriptOp>(op));
        if (SameIgnoringCase(name, known)) {
            const char* why = open == std::string::npos ? "a command needs its parentheses"
                : name != known                         ? "command names are case-sensitive"
                                                        : "nothing may stand before the name";
            return text + "; did you mean \"" + std::string(known)
                + (open == std::string::npos ? std::string("()") : command.substr(open)) + "\"? (" + why
                + ")";
        }
        names += (op ? ", " : "") + std::string(known);
    }
    return text + "; the commands are " + names + ", each followed by its arguments in parentheses";
}

int RunApply(const std::string& text, const std::vector<std::string>& commands)
{
    for (const std::string& warning : cli::NotationWarnings(text))
        std::cerr << "vantrix-cli: warning: " << warning << "\n";
    for (const std::string& command : commands) {
        if (const std::string why = NotACommand(command); !why.empty())
            std::cerr << "vantrix-cli: warning: " << why << "\n";
        for (const std::string& warning : cli::ScriptArgumentWarnings(command))
            std::cerr << "vantrix-cli: warning: " << warning << "\n";
    }
    CScript script;
    CString output = CParse::Decode(text);
    // As the receive pipeline runs a sequence: each command on a copy of the result before it, the
    // whole sequence bounded by what the text may become.
    const std::size_t limit = CScript::OutputLimit(output.size());
    try {
        for (const std::string& command : commands)
            script.ExecuteCommand(command, output, &output, limit);
    } catch (const CInvalidArgException& e) {
        std::cerr << "vantrix-cli: script error: " << e.what() << "\n";
        return cli::kExitScriptError;
    }
    std::cout << CParse::Encode(output) << "\n";
    return cli::kExitOk;
}

int RunSelect(const std::string& path, const std::string& character)
{
    const CString received = CParse::Decode(character);
    if (received.size() != 1) {
        std::cerr << "vantrix-cli: CHAR must stand for exactly one character (control-code notation such as "
                     "<STX> allowed), not \""
                  << character << "\"\n";
        return cli::kExitUsage;
    }
    CDriverParameter driver;
    CCommParameter comm;
    CTerminalParameter terminal;
    CFunctionKeysParameter keys;
    CScript script;
    const cli::DriverArgumentRead read
        = cli::ReadInstrumentDriverArgument(path, driver, comm, terminal, keys, script);
    const DriverFileResult& result = read.result;
    if (result.status == DriverFileStatus::CannotOpen) {
        std::cerr << "vantrix-cli: " << result.message << "\n";
        return cli::kExitPortFailed;
    }
    if (read.otherKind) {
        std::cerr << "vantrix-cli: " << result.message << "\n";
        return cli::kExitIoFailed;
    }
    if (!result)
        std::cerr << "vantrix-cli: warning: " << result.message << "; using what was read\n";

    // FindInputString leaves the end character alone when nothing supplies one; two calls from different
    // starting values tell that case apart.
    char end = 0;
    char probe = 1;
    int index = -1;
    script.FindInputString(received[0], end, index);
    script.FindInputString(received[0], probe, index);
    const bool endSet = end == probe;
    if (!script.m_bRegisteredInputStrings)
        std::cerr
            << "vantrix-cli: note: the driver does not register its input strings; its script is not run\n";
    std::cout << "index: " << index << "\n";
    if (index >= 0)
        std::cout << "input string: " << script.GetInputString(index) << "\n";
    std::cout << "end: " << (endSet ? Visible(end) : std::string("none")) << "\n";
    return cli::kExitOk;
}

struct ApplyArgs {
    std::string text;
    std::vector<std::string> commands;
};

struct SelectArgs {
    std::string driver;
    std::string character;
};

// TEXT takes the first positional argument and COMMAND all that follow, in the order typed.
// COMMAND is not required: without one, TEXT is only decoded and encoded again.
const bool registeredApply = cli::RegisterCommand(cli::Command<ApplyArgs>("apply",
    "Decode TEXT (control-code notation), run the COMMANDs over it in order and print the result "
    "encoded",
    {
        cli::Arg("TEXT", &ApplyArgs::text, "Received string in control-code notation").Required(),
        cli::Arg("COMMAND", &ApplyArgs::commands, "Script commands, for example 'SkipCharacters(1)'"),
    },
    [](const ApplyArgs& args) {
        return RunApply(args.text, args.commands);
    }).In("script", "Run the script language"));

// Both commands name the same group, so they appear side by side under script.
const bool registeredSelect = cli::RegisterCommand(cli::Command<SelectArgs>("select",
    "Print the input string of DRIVER that a received string beginning with CHAR selects, and its end "
    "character",
    {
        cli::Arg("DRIVER", &SelectArgs::driver, "Instrument driver file (*.tbb)").Required(),
        cli::Arg("CHAR", &SelectArgs::character, "First received character (control-code notation allowed)")
            .Required(),
    },
    [](const SelectArgs& args) {
        return RunSelect(args.driver, args.character);
    }).In("script", "Run the script language"));

} // namespace
