// Which files are drivers: by their names, else by records that read whole with nothing left over.
#include "records/DriverKind.h"
#include "records/DriverFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

TEST(DriverKindTest, NamesAndRecordsTellDriversFromOtherFiles)
{
    CDriverParameter driver;
    driver.m_strName = "Balance";
    CCommParameter comm;
    CTerminalParameter terminal;
    CFunctionKeysParameter keys;
    keys.PadKeys();
    CScriptRecord script;
    const std::string instrument = StoreRecords(driver, comm, terminal, keys, script);
    const std::string terminalDriver = StoreRecords(comm, terminal, keys);

    const fs::path dir = fs::temp_directory_path() / ("vantrix-driver-kind-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const struct {
        const char* name;
        std::string bytes;
        bool write;
        DriverKind kind;
    } cases[] = {
        // By the name, whatever the file holds or whether it is there.
        { "Missing.TBB", {}, false, DriverKind::Instrument },
        { "x.drv", "text", true, DriverKind::Terminal },
        { "V24PRINT.DRV", {}, false, DriverKind::SerialPrinter },
        // By the records.
        { "a.data", instrument, true, DriverKind::Instrument },
        { "b.data", terminalDriver, true, DriverKind::Terminal },
        { "cut.data", instrument.substr(0, instrument.size() - 1), true, DriverKind::None },
        { "longer.data", instrument + "x", true, DriverKind::None },
        { "log.txt", "S 12.5 g\r\n", true, DriverKind::None },
        { "empty", {}, true, DriverKind::None },
        { "missing.data", {}, false, DriverKind::None },
    };
    for (const auto& c : cases) {
        const fs::path path = dir / c.name;
        if (c.write)
            std::ofstream(path, std::ios::binary) << c.bytes;
        EXPECT_EQ(DriverKindOfFile(path.string()), c.kind) << c.name;
    }
    EXPECT_EQ(DriverKindOfBytes({}), DriverKind::None);
    fs::remove_all(dir);
}

} // namespace
