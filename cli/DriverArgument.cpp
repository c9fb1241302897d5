// Drivers named on the command line: the working folder, then the driver directory; other files told
// apart by what they hold.
#include "cli/DriverArgument.h"

#include "records/DriverDirectory.h"
#include "records/DriverKind.h"

#include <algorithm>
#include <cctype>
#include <sys/stat.h>

namespace cli {

namespace {

std::string BaseName(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool Exists(const std::string& path)
{
    struct stat st { };
    return ::stat(path.c_str(), &st) == 0;
}

// Only the bytes a text file holds: printable ASCII, the line ends and tabs, and 8-bit letters.
bool IsText(std::string_view bytes)
{
    return !bytes.empty() && std::all_of(bytes.begin(), bytes.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b >= 0x20 || b == '\t' || b == '\r' || b == '\n';
    });
}

DriverArgumentRead NotAnInstrumentDriver(const std::string& path, const std::string& what)
{
    DriverArgumentRead read;
    read.path = path;
    read.otherKind = true;
    read.result.status = DriverFileStatus::Damaged;
    read.result.reason = "it is " + what;
    read.result.message = "\"" + path + "\" is " + what;
    return read;
}

} // namespace

std::string FindDriverFile(const std::string& given)
{
    if (given.find('/') != std::string::npos || Exists(given))
        return given;
    const std::string inDirectory = DriverPath(given);
    return Exists(inDirectory) ? inDirectory : given;
}

std::string WhatIsNoInstrumentDriver(const std::string& path, std::string_view bytes)
{
    // What the windows' File Open goes by too, so that both tell the kinds apart alike.
    const DriverKind byName = DriverKindOfName(path);
    if (byName == DriverKind::SerialPrinter)
        return "the serial-printer driver (v24print.drv), not an instrument driver (.tbb)";
    if (byName == DriverKind::Terminal || DriverKindOfBytes(bytes) == DriverKind::Terminal)
        return "a terminal driver (.drv), not an instrument driver (.tbb)";
    const auto first = std::find_if(
        bytes.begin(), bytes.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)) == 0; });
    if (first != bytes.end() && *first == '{')
        return "JSON, not an instrument driver; vantrix-cli driver write NAME.tbb < " + BaseName(path)
            + " makes a driver of it";
    if (bytes.substr(0, 4) == std::string_view("PK\x03\x04", 4))
        return "a ZIP archive (such as an .xlsx workbook), not an instrument driver (.tbb)";
    if (IsText(bytes))
        return "a text file, not an instrument driver (.tbb)";
    return {};
}

DriverArgumentRead ReadInstrumentDriverArgument(const std::string& given, CDriverParameter& driver,
    CCommParameter& comm, CTerminalParameter& terminal, CFunctionKeysParameter& keys, CScriptRecord& script)
{
    const std::string path = FindDriverFile(given);
    // A terminal driver may read as an instrument driver by chance; its name says what it is.
    const DriverKind byName = DriverKindOfName(path);
    if ((byName == DriverKind::Terminal || byName == DriverKind::SerialPrinter) && Exists(path))
        return NotAnInstrumentDriver(path, WhatIsNoInstrumentDriver(path, {}));
    DriverArgumentRead read;
    read.path = path;
    read.result = ReadInstrumentDriver(path, driver, comm, terminal, keys, script);
    if (read.result.status == DriverFileStatus::CannotOpen && path == given
        && given.find('/') == std::string::npos) {
        read.result.reason
            = "is neither in the working folder nor in the driver directory (" + DriverDirectory() + ")";
        read.result.message = "\"" + given + "\" " + read.result.reason;
    } else if (read.result.status == DriverFileStatus::Damaged) {
        std::string bytes;
        if (ReadFileBytes(path, bytes))
            if (const std::string what = WhatIsNoInstrumentDriver(path, bytes); !what.empty())
                return NotAnInstrumentDriver(path, what);
    }
    return read;
}

} // namespace cli
