// vantrix-cli driver dump / write: driver files as JSON, keyed by record and member names in file order.
#include "cli/CommandRegistry.h"

#include "records/Cp1252.h"
#include "records/DriverFiles.h"

#include <iostream>
#include <iterator>
#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::ordered_json;

enum class Kind { Instrument, Terminal, Printer };

// The kind from --kind, else from the file's extension.
Kind KindOf(const std::string& path, const std::string& kind)
{
    std::string k = kind;
    if (k.empty()) {
        const auto dot = path.rfind('.');
        std::string ext = dot == std::string::npos ? "" : path.substr(dot + 1);
        for (auto& c : ext)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const auto slash = path.rfind('/');
        const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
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
    throw cli::Exit { cli::kExitUsage };
}

// One record's members, in file order, in both directions: `visit(name, field)` for every member.
template <class Visitor> void Members(CDriverParameter& r, Visitor&& visit)
{
    visit("m_strName", r.m_strName);
    visit("m_strFileName", r.m_strFileName);
    visit("m_bExcel", r.m_bExcel);
}

template <class Visitor> void Members(CCommParameter& r, Visitor&& visit)
{
    visit("m_nPort", r.m_nPort);
    visit("m_nBaudRate", r.m_nBaudRate);
    visit("m_nParity", r.m_nParity);
    visit("m_nDataBits", r.m_nDataBits);
    visit("m_nStopBits", r.m_nStopBits);
    visit("m_nFlowControl", r.m_nFlowControl);
    visit("m_strConnector", r.m_strConnector);
}

template <class Visitor> void Members(CTerminalParameter& r, Visitor&& visit)
{
    visit("m_nColumns", r.m_nColumns);
    visit("m_nRows", r.m_nRows);
    visit("m_nEmulation", r.m_nEmulation);
    visit("m_bReceiveCrLf", r.m_bReceiveCrLf);
    visit("m_bTransmitCrLf", r.m_bTransmitCrLf);
    visit("m_bLocalEcho", r.m_bLocalEcho);
    visit("m_bLineWrap", r.m_bLineWrap);
    visit("m_bShowControlChars", r.m_bShowControlChars);
    visit("m_bBlockCursor", r.m_bBlockCursor);
    visit("m_bScrollBar", r.m_bScrollBar);
}

template <class Visitor> void Members(CFunctionKeysParameter& r, Visitor&& visit)
{
    visit("m_bShowKeys", r.m_bShowKeys);
    visit("m_arrNames", r.m_arrNames);
    visit("m_arrCommands", r.m_arrCommands);
}

template <class Visitor> void Members(CScriptRecord& r, Visitor&& visit)
{
    visit("m_bRegisteredInputStrings", r.m_bRegisteredInputStrings);
    visit("m_strEndOfString", r.m_strEndOfString);
    visit("m_arrInputStrings", r.m_arrInputStrings);
    visit("m_arrSequences", r.m_arrSequences);
}

Json ToJson(std::int32_t v)
{
    return v;
}
Json ToJson(DWORD v)
{
    return v;
}
Json ToJson(const CString& v)
{
    return Cp1252ToUtf8(v);
}
Json ToJson(const CStringArray& list)
{
    Json array = Json::array();
    for (const auto& text : list)
        array.push_back(ToJson(text));
    return array;
}
Json ToJson(const std::vector<CScriptRecord::Sequence>& list)
{
    Json array = Json::array();
    for (const auto& sequence : list)
        array.push_back(sequence ? ToJson(*sequence) : Json(nullptr));
    return array;
}

void FromJson(const Json& j, std::int32_t& v)
{
    v = j.get<std::int32_t>();
}
void FromJson(const Json& j, DWORD& v)
{
    v = j.get<DWORD>();
}
void FromJson(const Json& j, CString& v)
{
    v = Utf8ToCp1252(j.get<std::string>());
}
void FromJson(const Json& j, CStringArray& list)
{
    CStringArray read;
    for (const auto& item : j)
        FromJson(item, read.emplace_back());
    list = std::move(read);
}
void FromJson(const Json& j, std::vector<CScriptRecord::Sequence>& list)
{
    std::vector<CScriptRecord::Sequence> read;
    for (const auto& item : j) {
        if (item.is_null()) {
            read.push_back(nullptr);
        } else {
            read.push_back(std::make_shared<CStringArray>());
            FromJson(item, *read.back());
        }
    }
    list = std::move(read);
}

template <class Record> void Dump(Json& out, const char* name, Record& record)
{
    Json members = Json::object();
    Members(record, [&](const char* member, auto& field) { members[member] = ToJson(field); });
    out[name] = std::move(members);
}

template <class Record> void Load(const Json& in, const char* name, Record& record)
{
    if (!in.contains(name))
        return;
    const Json& members = in.at(name);
    Members(record, [&](const char* member, auto& field) {
        if (members.contains(member)) {
            try {
                FromJson(members.at(member), field);
            } catch (const Json::exception& e) {
                std::cerr << "vantrix-cli: " << name << "." << member << ": " << e.what() << "\n";
                throw cli::Exit { cli::kExitUsage };
            }
        }
    });
}

struct Records {
    CDriverParameter driver;
    CCommParameter comm;
    CTerminalParameter terminal;
    CFunctionKeysParameter keys;
    CScriptRecord script;

    // Calls f(name, record) for every record of the kind, in file order.
    template <class F> void ForEach(Kind kind, F&& f)
    {
        if (kind != Kind::Terminal)
            f("CDriverParameter", driver);
        f("CCommParameter", comm);
        f("CTerminalParameter", terminal);
        if (kind != Kind::Printer)
            f("CFunctionKeysParameter", keys);
        if (kind != Kind::Terminal)
            f("CScript", script);
    }
};

int RunDump(const std::string& path, const std::string& kindName)
{
    const Kind kind = KindOf(path, kindName);
    Records r;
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
    Json out = Json::object();
    r.ForEach(kind, [&](const char* name, auto& record) { Dump(out, name, record); });
    std::cout << out.dump(2) << "\n";
    if (!result) {
        std::cerr << "vantrix-cli: " << result.message << "\n";
        return cli::kExitIoFailed;
    }
    return cli::kExitOk;
}

int RunWrite(const std::string& path, const std::string& kindName)
{
    const Kind kind = KindOf(path, kindName);
    Json in;
    try {
        const std::string text { std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>() };
        in = Json::parse(text);
    } catch (const Json::exception& e) {
        std::cerr << "vantrix-cli: standard input is not JSON: " << e.what() << "\n";
        return cli::kExitUsage;
    }
    if (!in.is_object()) {
        std::cerr << "vantrix-cli: standard input must be a JSON object of records\n";
        return cli::kExitUsage;
    }
    Records r;
    r.ForEach(kind, [&](const char* name, auto& record) { Load(in, name, record); });
    DriverFileResult result;
    switch (kind) {
    case Kind::Instrument:
        result = WriteInstrumentDriver(path, r.driver, r.comm, r.terminal, r.keys, r.script);
        break;
    case Kind::Terminal:
        result = WriteTerminalDriver(path, r.comm, r.terminal, r.keys);
        break;
    case Kind::Printer:
        result = WriteFileBytes(path, StoreRecords(r.driver, r.comm, r.terminal, r.script));
        break;
    }
    if (!result) {
        std::cerr << "vantrix-cli: " << result.message << "\n";
        return cli::kExitIoFailed;
    }
    return cli::kExitOk;
}

// The arguments of dump and write.
struct DriverFileArgs {
    std::string file;
    std::string kind;
};

std::vector<cli::ArgSpec> DriverFileArgSpecs()
{
    return {
        cli::Arg("FILE", &DriverFileArgs::file, "Driver file").Required(),
        cli::Arg("--kind", &DriverFileArgs::kind, "tbb, drv or v24 (default: from the extension)")
            .OneOf({ "tbb", "drv", "v24" }),
    };
}

const bool registeredDump = cli::RegisterCommand(cli::Command<DriverFileArgs>(
    "dump", "Print a driver file's records as JSON", DriverFileArgSpecs(), [](const DriverFileArgs& args) {
        return RunDump(args.file, args.kind);
    }).In("driver", "Driver files as JSON"));

const bool registeredWrite = cli::RegisterCommand(cli::Command<DriverFileArgs>("write",
    "Write a driver file from JSON on standard input", DriverFileArgSpecs(), [](const DriverFileArgs& args) {
        return RunWrite(args.file, args.kind);
    }).In("driver", "Driver files as JSON"));

} // namespace
