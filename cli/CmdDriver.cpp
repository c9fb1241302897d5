// vantrix-cli driver dump / write: driver files as JSON, keyed by record and member names in file order.
#include "cli/CommandRegistry.h"

#include "cli/DriverArgument.h"
#include "cli/DriverJson.h"
#include "records/DriverFiles.h"

#include <iostream>
#include <iterator>

namespace {

using Kind = DriverKind;

// The kind from --kind, else from the file's extension.
Kind KindOf(const std::string& path, const std::string& kind)
{
    // A kind given by the caller wins; the path is looked at only when it is empty.
    std::string k = kind;
    if (k.empty()) {
        const auto dot = path.rfind('.');
        // A path without a dot gets an empty extension, which matches no kind and ends in the
        // usage error below.
        std::string ext = dot == std::string::npos ? "" : path.substr(dot + 1);
        for (auto& c : ext)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const auto slash = path.rfind('/');
        const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
        // This one file name holds a printer driver in spite of its drv extension, so the base
        // name has to be tested before the extension is used: boot/v24print.drv gives v24, while
        // boot/vt100.drv gives drv.
        if (base == "v24print.drv")
            k = "v24";
        else
            k = ext;
    }
    if (k == "tbb")
        return Kind::Instrument;
    if (k == "drv")
        return Kind::Terminal;
    if (k == "v24")
        return Kind::Printer;
    std::cerr << "vantrix-cli: cannot tell the kind of \"" << path << "\"; give --kind tbb, drv or v24\n";
    // Both commands call this first, so the throw ends them before they have read a file or
    // standard input.
    throw cli::Exit { cli::kExitUsage };
}

int RunDump(const std::string& given, const std::string& kindName)
{
    // A bare name may be one of the driver directory: `driver dump Balance.tbb`.
    const std::string path = cli::FindDriverFile(given);
    const Kind kind = KindOf(path, kindName);
    DriverRecords r;
    DriverFileResult result;
    switch (kind) {
    case Kind::Instrument:
        result = ReadInstrumentDriver(path, r.driver, r.comm, r.terminal, r.keys, r.script);
        break;
    case Kind::Terminal:
        result = ReadTerminalDriver(path, r.comm, r.terminal, r.keys);
        break;
    case Kind::Printer:
        result = ReadPrinterDriver(path, r.driver, r.comm, r.terminal, r.script);
        break;
    }
    if (result.status == DriverFileStatus::CannotOpen) {
        std::cerr << "vantrix-cli: cannot open " << result.message << "\n";
        return cli::kExitPortFailed;
    }
    std::cout << DriverToJson(kind, r).dump(2) << "\n";
    if (!result) {
        std::cerr << "vantrix-cli: " << result.message << "\n";
        return cli::kExitIoFailed;
    }
    return cli::kExitOk;
}

int RunWrite(const std::string& path, const std::string& kindName, bool truncate)
{
    const Kind kind = KindOf(path, kindName);
    DriverRecords r;
    try {
        const std::string text { std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>() };
        DriverFromJson(ParseDriverJson(text), kind, r, truncate);
    } catch (const CDriverJsonError& e) {
        std::cerr << "vantrix-cli: standard input: " << e.what() << "; nothing written\n";
        return cli::kExitUsage;
    }
    // Checked before the write, which empties such a list in the records as reading would.
    const bool nullFirstSequence
        = kind != Kind::Terminal && !r.script.m_arrSequences.empty() && !r.script.m_arrSequences.front();
    DriverFileResult result;
    switch (kind) {
    case Kind::Instrument:
        result = WriteInstrumentDriver(path, r.driver, r.comm, r.terminal, r.keys, r.script);
        break;
    case Kind::Terminal:
        result = WriteTerminalDriver(path, r.comm, r.terminal, r.keys);
        break;
    case Kind::Printer:
        result = WriteRecords(path, r.driver, r.comm, r.terminal, r.script);
        break;
    }
    if (!result) {
        std::cerr << "vantrix-cli: " << result.message << "\n";
        return result.status == DriverFileStatus::Unreadable ? cli::kExitUsage : cli::kExitIoFailed;
    }
    if (nullFirstSequence)
        std::cerr << "vantrix-cli: warning: CScript.m_arrSequences begins with null: the file keeps the list "
                     "as given, but a list whose first sequence is null reads back empty, so no input string "
                     "has commands\n";
    return cli::kExitOk;
}

// The arguments of dump and write.
struct DriverFileArgs {
    std::string file;
    std::string kind;
    bool truncate = false; // write only
};

std::vector<cli::ArgDef> DriverFileArgDefs()
{
    return {
        cli::Arg("FILE", &DriverFileArgs::file, "Driver file").Required(),
        cli::Arg("--kind", &DriverFileArgs::kind, "tbb, drv or v24 (default: from the extension)")
            .OneOf({ "tbb", "drv", "v24" }),
    };
}

std::vector<cli::ArgDef> WriteArgDefs()
{
    std::vector<cli::ArgDef> arguments = DriverFileArgDefs();
    arguments.push_back(cli::Arg("--truncate", &DriverFileArgs::truncate,
        "Store a number that fits its member but not the 16 bits the file keeps as its low 16 bits"));
    return arguments;
}

const bool registeredDump = cli::RegisterCommand(cli::Command<DriverFileArgs>(
    "dump", "Print a driver file's records as JSON", DriverFileArgDefs(), [](const DriverFileArgs& args) {
        return RunDump(args.file, args.kind);
    }).In("driver", "Driver files as JSON"));

const bool registeredWrite = cli::RegisterCommand(cli::Command<DriverFileArgs>("write",
    "Write a driver file from JSON on standard input", WriteArgDefs(), [](const DriverFileArgs& args) {
        return RunWrite(args.file, args.kind, args.truncate);
    }).In("driver", "Driver files as JSON"));

} // namespace
