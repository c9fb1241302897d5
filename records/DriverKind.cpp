// Telling drivers from other files by their names and their records.
#include "records/DriverKind.h"

#include "records/DriverFiles.h"

#include <algorithm>
#include <cctype>

namespace {

std::string LoweredName(const std::string& path)
{
    // A path without a slash is its own name; otherwise only what follows the last slash counts,
    // so a directory called "x.drv" does not make its files drivers.
    const auto slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char from 0x80 up can be.
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    return name;
}

bool EndsWith(const std::string& text, std::string_view suffix)
{
    // The size test keeps the subtraction from wrapping. Being strict, it also refuses a name that
    // is nothing but the suffix, such as ".drv".
    return text.size() > suffix.size()
        && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

} // namespace

DriverKind DriverKindOfName(const std::string& path)
{
    const std::string name = LoweredName(path);
    // Tested before the suffixes, since this name also ends in ".drv" and would otherwise count as
    // a terminal driver.
    if (name == "v24print.drv")
        return DriverKind::SerialPrinter;
    if (EndsWith(name, ".tbb"))
        return DriverKind::Instrument;
    if (EndsWith(name, ".drv"))
        return DriverKind::Terminal;
    return DriverKind::None;
}

// Gives Terminal, Instrument or None; the serial-printer driver is told by its name alone.
DriverKind DriverKindOfBytes(std::string_view bytes)
{
    if (bytes.empty())
        return DriverKind::None;
    {
        // These records live in their own block, so the instrument attempt below starts from fresh
        // ones and not from what a failed load left behind.
        CCommParameter comm;
        CTerminalParameter terminal;
        CFunctionKeysParameter keys;
        // Loading alone does not notice bytes left over after the last record; storing the records
        // again and comparing does.
        if (LoadRecords(bytes, comm, terminal, keys) && StoreRecords(comm, terminal, keys) == bytes)
            return DriverKind::Terminal;
    }
    CDriverParameter driver;
    CCommParameter comm;
    CTerminalParameter terminal;
    CFunctionKeysParameter keys;
    CScriptRecord script;
    if (LoadRecords(bytes, driver, comm, terminal, keys, script)
        && StoreRecords(driver, comm, terminal, keys, script) == bytes)
        return DriverKind::Instrument;
    return DriverKind::None;
}

DriverKind DriverKindOfFile(const std::string& path)
{
    // The name decides without opening the file, so a damaged or unreadable driver keeps its kind.
    if (const DriverKind byName = DriverKindOfName(path); byName != DriverKind::None)
        return byName;
    // A file larger than any driver is refused before it is read.
    std::string bytes;
    if (!ReadFileBytes(path, bytes))
        return DriverKind::None;
    return DriverKindOfBytes(bytes);
}
