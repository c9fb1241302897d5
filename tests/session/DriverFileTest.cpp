// The rules of a window's driver file as a table: a missing driver is a new one or worth a word; a damaged
// one is kept as it is until Options confirms its records, or written back at once where the window's
// rules say so; either way its original bytes are kept as NAME.bak first.
#include "session/CDriverFile.h"
#include "tests/support/FileText.h"
#include "tests/support/TestDriver.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

struct Case {
    const char* name;
    bool present; // the file is there before the window reads it
    bool damaged; // ... and cut in its function-key record
    CDriverFile::Rules rules;
    bool confirm; // Options confirmed the records
    bool toldOnRead;
    bool written; // the records replace the file at the close
    bool backup; // the original is kept as NAME.bak
};

const Case kCases[] = {
    { "missing instrument driver: a new one", false, false, {}, false, false, true, false },
    { "missing terminal driver: said", false, false, { false, true }, false, true, true, false },
    { "whole driver written back", true, false, {}, false, false, true, false },
    { "damaged instrument driver kept", true, true, {}, false, true, false, false },
    { "damaged driver confirmed by Options", true, true, {}, true, true, true, true },
    { "damaged terminal driver written back", true, true, { false, true }, false, true, true, true },
};

TEST(DriverFile, MissingAndDamagedDriversAsTheWindowsRulesSay)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const std::string path = (fs::path(dir.path().toStdString()) / "Vt100.drv").string();
        std::string original;
        if (c.present) {
            ASSERT_TRUE(vtest::WriteVt100Driver(path, "/dev/ttyS0"));
            original = vtest::Slurp(path);
            if (c.damaged) {
                original.resize(original.size() - 8);
                std::ofstream(path, std::ios::binary | std::ios::trunc) << original;
            }
        }
        vtest::TerminalRecords records;
        CDriverFile driver(
            path,
            [&](const std::string& p) {
                return ReadTerminalDriver(p, records.comm, records.terminal, records.keys);
            },
            [&](const std::string& p) {
                return WriteTerminalDriver(p, records.comm, records.terminal, records.keys);
            },
            c.rules);
        const QString told = driver.Read();
        EXPECT_EQ(!told.isEmpty(), c.toldOnRead) << told.toStdString();
        if (c.toldOnRead) {
            EXPECT_TRUE(told.startsWith(QStringLiteral("Vt100.drv could not be read: ")))
                << told.toStdString();
        }
        EXPECT_EQ(driver.IsDamaged(), c.damaged);
        if (c.confirm) {
            EXPECT_TRUE(driver.Confirm());
        }

        records.terminal.m_nColumns = 132;
        const QString status = driver.WriteBack(nullptr, {});
        vtest::TerminalRecords back;
        const bool readBack
            = static_cast<bool>(ReadTerminalDriver(path, back.comm, back.terminal, back.keys));
        EXPECT_EQ(readBack && back.terminal.m_nColumns == 132, c.written);
        if (!c.written && c.present) {
            EXPECT_EQ(vtest::Slurp(path), original);
        }
        EXPECT_EQ(fs::exists(path + ".bak"), c.backup);
        if (c.backup) {
            EXPECT_EQ(vtest::Slurp(path + ".bak"), original);
            EXPECT_TRUE(status.contains(QStringLiteral("Vt100.drv.bak"))) << status.toStdString();
        } else {
            EXPECT_TRUE(status.isEmpty()) << status.toStdString();
        }
    }
}

} // namespace
