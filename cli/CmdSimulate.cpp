// vantrix-cli simulate: an instrument on a new pseudo-terminal.
#include "cli/CommandRegistry.h"
#include "cli/Notation.h"
#include "cli/Simulator.h"
#include "cli/TextWarnings.h"

#include <cstdio>
#include <iostream>

namespace {

// Turns the parsed options into cli::SimulatorOptions, runs a cli::Simulator on them and maps the
// outcome to an exit code. The table entry at the end binds each option to a SimulateArgs member,
// so the initial values here are the defaults of options left out. RunSimulate decodes the texts,
// opens the simulator, prints the slave's path and then stays in Run. It writes only that path to
// standard output; warnings, errors and byte counts go to standard error.
struct SimulateArgs {
    std::vector<std::string> sends;
    std::vector<std::string> answers;
    int intervalMs = 1000;
    int repeat = 1;
    std::size_t flood = 0;
    std::string record;
    std::string link;
    int lingerMs = 500;
};

int RunSimulate(const SimulateArgs& args)
{
    // Warnings do not stop the run. Answers are checked whole, before the split, so both REQUEST
    // and REPLY are covered.
    for (const auto* texts : { &args.sends, &args.answers })
        for (const std::string& text : *texts)
            for (const std::string& warning : cli::NotationWarnings(text))
                std::cerr << "simulate: warning: " << warning << "\n";
    cli::SimulatorOptions options;
    for (const std::string& text : args.sends)
        options.sends.push_back(cli::DecodeNotation(text));
    for (const std::string& text : args.answers) {
        std::string request;
        std::string reply;
        // The split works on the notation as typed, so a "=" that only decoding produces cannot
        // act as the separator. A malformed answer returns before the simulator is even
        // constructed.
        if (!cli::SplitAnswer(text, request, reply)) {
            std::cerr << "simulate: --answer needs REQUEST=REPLY, got \"" << text << "\"\n";
            return cli::kExitUsage;
        }
        options.answers.emplace_back(cli::DecodeNotation(request), cli::DecodeNotation(reply));
    }
    options.intervalMs = args.intervalMs;
    options.repeat = args.repeat;
    options.floodBytes = args.flood;
    options.recordPath = args.record;
    options.linkPath = args.link;
    options.lingerMs = args.lingerMs;

    cli::Simulator simulator(std::move(options));
    if (!simulator.Open()) {
        std::cerr << "simulate: " << simulator.Error() << "\n";
        // A pseudo-terminal failure gives 2, any other failure to open gives 3.
        return simulator.PtyFailed() ? cli::kExitPortFailed : cli::kExitIoFailed;
    }
    std::printf("%s\n", simulator.SlavePath().c_str());
    // Into a pipe or file, stdout is fully buffered: without the flush, a script waiting for the
    // path would not get it while Run is busy.
    std::fflush(stdout);
    int status = simulator.Run();
    if (status != 0)
        std::cerr << "simulate: " << simulator.Error() << "\n";
    // The counts are printed after a failed run too.
    std::cerr << "simulate: sent " << simulator.BytesSent() << " bytes, received "
              << simulator.BytesReceived() << " bytes\n";
    return status == 0 ? cli::kExitOk : cli::kExitIoFailed;
}

// The initialiser matters for its side effect, adding the command to the table before main.
// NonNegative makes the parser refuse "--repeat -1" with exit code 1, so RunSimulate does no range
// checks itself.
const bool registered
    = cli::RegisterCommand(cli::Command<SimulateArgs>("simulate",
        "Play an instrument on a new raw pseudo-terminal; prints the slave's path on the first line",
        {
            cli::Arg("--send", &SimulateArgs::sends,
                "Text to send each round (control-code notation, repeatable)"),
            cli::Arg("--interval", &SimulateArgs::intervalMs, "Milliseconds between rounds").NonNegative(),
            cli::Arg("--repeat", &SimulateArgs::repeat, "Rounds to send; 0 = until stopped").NonNegative(),
            cli::Arg("--answer", &SimulateArgs::answers,
                "REQUEST=REPLY (notation, repeatable): send REPLY whenever the bytes received end with "
                "REQUEST"),
            cli::Arg("--flood", &SimulateArgs::flood,
                "Send this many bytes of balance lines as fast as the line takes"),
            cli::Arg("--record", &SimulateArgs::record, "Write every byte received to this file"),
            cli::Arg("--link", &SimulateArgs::link, "Make a symbolic link to the slave at this path"),
            cli::Arg("--linger", &SimulateArgs::lingerMs,
                "Milliseconds to stay after the rounds and the flood are done")
                .NonNegative(),
        },
        RunSimulate)
                               .Footer("Without --send and --flood it runs until SIGINT or SIGTERM. The "
                                       "pts number changes from run to run and is soon given to another "
                                       "program: give --link PATH and open PATH."));

} // namespace
