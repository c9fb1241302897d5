// Whole driver files: the demo drivers (and sample drivers made outside the project, when they are
// there) round-trip byte for byte, damaged files say where reading stopped, a failed write leaves the
// old driver whole, records that would not read back are not written, and stale temporary files are
// swept.
#include "records/DriverFiles.h"
#include "tests/records/Hex.h"
#include "tests/support/FileText.h"

#include <algorithm>
#include <cctype>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <set>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using vtest::Slurp;

class DriverFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path()
            / ("vantrix-records-" + std::to_string(::getpid()) + "-"
                + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override
    {
        // Gives the owner full access back first, so that the folder can be emptied even if a test
        // took rights away.
        fs::permissions(m_dir, fs::perms::owner_all);
        fs::remove_all(m_dir);
    }
    fs::path m_dir;
};

// Reads a driver file by its kind (the name "v24print.drv", other *.drv, *.tbb) and stores its
// records again; empty with `error` set when reading failed.
std::string Rewrite(const fs::path& path, std::string& error)
{
    CDriverParameter driver;
    CCommParameter comm;
    CTerminalParameter terminal;
    CFunctionKeysParameter keys;
    CScriptRecord script;
    DriverFileResult read;
    std::string ext = path.extension().string();
    // The argument is an unsigned char because tolower is undefined for negative values, which a
    // plain char can have for letters outside ASCII.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    // Has to come before the test for .drv, which this name would also pass: a printer driver has
    // a driver record and a script but no function keys, so reading it as a terminal driver would
    // take the bytes for the wrong records.
    if (path.filename() == "v24print.drv")
        read = ReadPrinterDriver(path, driver, comm, terminal, script);
    else if (ext == ".drv")
        read = ReadTerminalDriver(path, comm, terminal, keys);
    else
        read = ReadInstrumentDriver(path, driver, comm, terminal, keys, script);
    if (!read) {
        error = read.message;
        return {};
    }
    // The records must be stored in the order in which they were read, since their order in the
    // file is fixed by the kind of driver and not marked in the data.
    if (path.filename() == "v24print.drv")
        return StoreRecords(driver, comm, terminal, script);
    if (ext == ".drv")
        return StoreRecords(comm, terminal, keys);
    return StoreRecords(driver, comm, terminal, keys, script);
}

TEST_F(DriverFilesTest, DemoDriversRoundTripByteForByte)
{
    const fs::path demo = VANTRIX_DEMO_DRIVERS_DIR;
    for (const char* name : { "Balance.tbb", "PhMeter.tbb" }) {
        // New records for each file, so that nothing from Balance.tbb can stand in for a field
        // that reading PhMeter.tbb failed to fill.
        CDriverParameter driver;
        CCommParameter comm;
        CTerminalParameter terminal;
        CFunctionKeysParameter keys;
        CScriptRecord script;
        ASSERT_TRUE(ReadInstrumentDriver(demo / name, driver, comm, terminal, keys, script)) << name;
        const fs::path copy = m_dir / name;
        ASSERT_TRUE(WriteInstrumentDriver(copy, driver, comm, terminal, keys, script)) << name;
        // Compared as hex so that a failure shows which bytes differ in readable form.
        EXPECT_EQ(ToHex(Slurp(copy)), ToHex(Slurp(demo / name))) << name;
    }
    {
        CCommParameter comm;
        CTerminalParameter terminal;
        CFunctionKeysParameter keys;
        ASSERT_TRUE(ReadTerminalDriver(demo / "Vt100.drv", comm, terminal, keys));
        EXPECT_EQ(comm.m_strConnector, "COM2");
        EXPECT_EQ(comm.m_nBaudRate, 19200);
        EXPECT_EQ(terminal.m_nEmulation, 4);
        // ESC and the letter c, written as two literals because c is a hex digit and would become
        // part of the escape.
        EXPECT_EQ(keys.GetKeyCommand(0),
            "\x1b"
            "c");
        ASSERT_TRUE(WriteTerminalDriver(m_dir / "Vt100.drv", comm, terminal, keys));
        EXPECT_EQ(Slurp(m_dir / "Vt100.drv"), Slurp(demo / "Vt100.drv"));
    }
    {
        CDriverParameter driver;
        CCommParameter comm;
        CTerminalParameter terminal;
        CScriptRecord script;
        ASSERT_TRUE(ReadPrinterDriver(demo / "v24print.drv", driver, comm, terminal, script));
        EXPECT_EQ(driver.m_strName, "Serial Printer");
        EXPECT_EQ(comm.m_strConnector, "COM3");
        // This kind goes back only into memory and not through a file, so here the test covers the
        // stored bytes and not the writing.
        EXPECT_EQ(StoreRecords(driver, comm, terminal, script), Slurp(demo / "v24print.drv"));
    }
}

// A rate beyond the record's 16 bits goes through a whole write, its read-back check and a read.
TEST_F(DriverFilesTest, RateBeyondSixteenBitsSurvivesTheFile)
{
    CCommParameter comm;
    CTerminalParameter terminal;
    CFunctionKeysParameter keys;
    comm.m_nBaudRate = 460800;
    const fs::path path = m_dir / "fast.drv";
    ASSERT_TRUE(WriteTerminalDriver(path, comm, terminal, keys));
    EXPECT_EQ(Slurp(path).size(), StoreRecords(comm, terminal, keys).size());
    EXPECT_EQ(Slurp(path).substr(Slurp(path).size() - 17, 13), "\x0cVantrix rate");
    CCommParameter back;
    ASSERT_TRUE(ReadTerminalDriver(path, back, terminal, keys));
    EXPECT_EQ(back.m_nBaudRate, 460800);
}

// Sample drivers made outside the project, when the folder is beside the checkout: each one is read
// and stored again byte for byte.
TEST_F(DriverFilesTest, SampleDriversCrossCheck)
{
    const fs::path samples = VANTRIX_SAMPLES_DIR;
    // The samples are optional, so a checkout without them skips the test instead of failing.
    if (!fs::is_directory(samples))
        GTEST_SKIP() << "cross-check: no sample drivers at " << samples.string();
    int checked = 0;
    for (const auto& entry : fs::directory_iterator(samples)) {
        std::string ext = entry.path().extension().string();
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
        if (ext != ".tbb" && ext != ".drv")
            continue;
        std::string error;
        const std::string stored = Rewrite(entry.path(), error);
        // A file that can't be read gives an error and an empty result, so both checks report it
        // and the loop goes on to the next file.
        EXPECT_TRUE(error.empty()) << error;
        EXPECT_EQ(ToHex(stored), ToHex(Slurp(entry.path()))) << entry.path();
        ++checked;
    }
    // Without this, a folder that exists but holds no driver would pass with nothing compared.
    EXPECT_GT(checked, 0) << "no driver files in " << samples.string();
    std::cout << "cross-check: " << checked << " sample drivers in " << samples.string()
              << " read and stored again byte for byte\n";
}

TEST_F(DriverFilesTest, DemoBalanceContent)
{
    CDriverParameter driver;
    CCommParameter comm;
    CTerminalParameter terminal;
    CFunctionKeysParameter keys;
    CScriptRecord script;
    ASSERT_TRUE(ReadInstrumentDriver(
        fs::path(VANTRIX_DEMO_DRIVERS_DIR) / "Balance.tbb", driver, comm, terminal, keys, script));
    EXPECT_EQ(driver.m_strName, "Balance");
    EXPECT_TRUE(driver.m_bExcel);
    EXPECT_EQ(comm.m_strConnector, "COM1");
    EXPECT_EQ(keys.GetKeyName(1), "Tare");
    // Key commands hold the real control character, here a carriage return, while the script below
    // keeps its control characters as text such as "<LF>".
    EXPECT_EQ(keys.GetKeyCommand(1), "T\r");
    EXPECT_EQ(script.m_strEndOfString, "<LF>");
    // The extra parentheses are needed because the preprocessor does not see braces as a group and
    // would split the macro's argument at the comma.
    EXPECT_EQ(script.m_arrInputStrings, (CStringArray { "S<LF>", "D<LF>" }));
    // Stops the test here if a sequence is missing, because the last line asks for a command of
    // the second one.
    ASSERT_EQ(script.m_arrSequences.size(), 2u);
    EXPECT_EQ(script.GetCommand(0, 2), "ChangeSpaces(<HT>)");
    EXPECT_EQ(script.GetCommand(1, 2), "InsertCharacter(0, ~)");
}

TEST_F(DriverFilesTest, MissingAndDamagedFiles)
{
    CCommParameter comm;
    CTerminalParameter terminal;
    CFunctionKeysParameter keys;
    // A value that no file here contains, so it shows whether a failed read touched the record.
    comm.m_nBaudRate = 1234;
    auto result = ReadTerminalDriver(m_dir / "absent.drv", comm, terminal, keys);
    EXPECT_EQ(result.status, DriverFileStatus::CannotOpen);
    EXPECT_NE(result.message.find("absent.drv"), std::string::npos);
    // When the file can't be opened, nothing is read and the records keep what they had.
    EXPECT_EQ(comm.m_nBaudRate, 1234);

    // On Linux a directory can be opened for reading and fails only when it is read, so it needs
    // its own handling to count as a file that can't be opened.
    EXPECT_EQ(ReadTerminalDriver(m_dir, comm, terminal, keys).status, DriverFileStatus::CannotOpen);

    const std::string truncated = FromHex("FF FF 80 25 4E 00");
    std::ofstream(m_dir / "short.drv", std::ios::binary) << truncated;
    result = ReadTerminalDriver(m_dir / "short.drv", comm, terminal, keys);
    EXPECT_EQ(result.status, DriverFileStatus::Damaged);
    // The data is six bytes long, so reading stops at offset 6, the first byte that is missing.
    EXPECT_NE(result.message.find("byte 6"), std::string::npos) << result.message;
    // Unlike a missing file, a damaged one does change the records: 1234 is gone, and the fields
    // have the values of the first four bytes, FF FF for -1 and 80 25 for 0x2580 = 9600. A caller
    // that wants to keep its settings must read into separate records.
    EXPECT_EQ(comm.m_nPort, -1);
    EXPECT_EQ(comm.m_nBaudRate, 9600);
}

TEST_F(DriverFilesTest, FailedWriteKeepsTheOldFile)
{
    CCommParameter comm;
    CTerminalParameter terminal;
    CFunctionKeysParameter keys;
    const fs::path target = m_dir / "keep.drv";
    ASSERT_TRUE(WriteTerminalDriver(target, comm, terminal, keys));
    // Taken after a successful write, so the comparison at the end is with a complete driver.
    const std::string before = Slurp(target);

    // A file-size limit makes the write fail part-way, even for root.
    keys.m_arrNames.assign(100, std::string(1000, 'n'));
    struct rlimit old { };
    ::getrlimit(RLIMIT_FSIZE, &old);
    // By default this signal ends the process when a file grows past the limit. When it is
    // ignored, the write returns an error that the code can handle.
    const auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    // Starts from the old limits and lowers only the soft one; a lowered hard limit could not be
    // raised again without privileges.
    struct rlimit small = old;
    // The 100 names of 1000 characters need about 100000 bytes, so the write gets past its start
    // and fails on the way.
    small.rlim_cur = 4096;
    ::setrlimit(RLIMIT_FSIZE, &small);
    const auto result = WriteTerminalDriver(target, comm, terminal, keys);
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::signal(SIGXFSZ, oldHandler);

    // The limit and the signal handler are put back before the first check, so that they can't
    // disturb the test's own output or later tests.
    EXPECT_EQ(result.status, DriverFileStatus::WriteFailed);
    EXPECT_NE(result.message.find("keep.drv"), std::string::npos) << result.message;
    EXPECT_EQ(Slurp(target), before);
    // One entry means that the target is there and the partial temporary file was removed after
    // the failure.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()), 1);
}

TEST_F(DriverFilesTest, WriteReplacesWholeAndLeavesNoTemporaryFile)
{
    const fs::path target = m_dir / "grow.drv";
    // Longer than the new content, so that writing over the old file without replacing it would
    // leave old bytes at the end.
    std::ofstream(target, std::ios::binary) << std::string(500, 'x');
    ::chmod(target.c_str(), 0640);
    CCommParameter comm;
    CTerminalParameter terminal;
    CFunctionKeysParameter keys;
    ASSERT_TRUE(WriteTerminalDriver(target, comm, terminal, keys));
    // The new file has 40 bytes in all; none of the 500 old ones may be left.
    EXPECT_EQ(fs::file_size(target), 12u + 20u + 8u);
    // The replacement is a new file, so the mode of the old one, 0640, has to be carried over to
    // it; the defaults for new files would lose it.
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
        fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()), 1);

    // Writing into a directory that does not exist reports the failure.
    EXPECT_EQ(WriteTerminalDriver(m_dir / "no" / "such.drv", comm, terminal, keys).status,
        DriverFileStatus::WriteFailed);
}

TEST_F(DriverFilesTest, RecordsThatWouldNotReadBackAreNotWritten)
{
    const fs::path target = m_dir / "keep.drv";
    {
        CCommParameter comm;
        CTerminalParameter terminal;
        CFunctionKeysParameter keys;
        ASSERT_TRUE(WriteTerminalDriver(target, comm, terminal, keys));
    }
    // Each row must leave exactly these bytes, so the rows don't depend on one another.
    const std::string before = Slurp(target);
    struct Case {
        const char* name;
        // Changes default records in one point only, so the refusal can have no other cause.
        std::function<void(CCommParameter&, CFunctionKeysParameter&)> spoil;
    };
    const Case cases[] = {
        // Written as FF FF without a connector, it reads back as -1 and takes the next bytes for one.
        { "port 65535", [](CCommParameter& comm, CFunctionKeysParameter&) { comm.m_nPort = 65535; } },
        { "a name beyond the file size limit",
            [](CCommParameter&, CFunctionKeysParameter& keys) {
                keys.m_arrNames = { std::string(5 << 20, 'n') };
            } },
        { "70000 key names",
            [](CCommParameter&, CFunctionKeysParameter& keys) { keys.m_arrNames.assign(70000, "F"); } },
    };
    for (const auto& c : cases) {
        CCommParameter comm;
        CTerminalParameter terminal;
        CFunctionKeysParameter keys;
        c.spoil(comm, keys);
        const auto result = WriteTerminalDriver(target, comm, terminal, keys);
        // A status of its own, apart from WriteFailed: the disk is fine, but the stored bytes
        // would not give the same records again. The 70000 names, for one, are more than the 65535
        // entries that loading a list accepts.
        EXPECT_EQ(result.status, DriverFileStatus::Unreadable) << c.name << ": " << result.message;
        EXPECT_NE(result.message.find("not written"), std::string::npos) << c.name << ": " << result.message;
        EXPECT_EQ(Slurp(target), before) << c.name;
        // The refusal must leave no temporary file behind either.
        EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()), 1) << c.name;
    }
}

// Only names made of a dot, the target's name, ".tmp-" and exactly six characters are swept.
// "toolong" has seven, so that file is not taken for a temporary file of this target.
TEST_F(DriverFilesTest, StaleTemporaryFilesOfTheTargetAreRemoved)
{
    // Left by killed writes: two of this target, one of another, and one a live writer still holds.
    for (const char* name : { ".keep.drv.tmp-a1b2c3", ".keep.drv.tmp-ZZZZZZ", ".other.drv.tmp-a1b2c3",
             ".keep.drv.tmp-held00", ".keep.drv.tmp-toolong" })
        std::ofstream(m_dir / name) << "partial";
    // Opened for reading only, which is enough for flock.
    const int held = ::open((m_dir / ".keep.drv.tmp-held00").c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    // The lock belongs to this open file and not to the process, so the write below meets it as it
    // would meet another program's lock, although both run in the same process. It is held until
    // the write has returned.
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    CCommParameter comm;
    CTerminalParameter terminal;
    CFunctionKeysParameter keys;
    // Sweeps as part of a normal write, and the two unlocked leftovers of this target must not
    // make it fail.
    ASSERT_TRUE(WriteTerminalDriver(m_dir / "keep.drv", comm, terminal, keys));
    ::close(held);
    // A set, because the order in which a directory lists its files is not defined.
    std::set<std::string> left;
    for (const auto& entry : fs::directory_iterator(m_dir))
        left.insert(entry.path().filename().string());
    EXPECT_EQ(left,
        (std::set<std::string> {
            "keep.drv", ".other.drv.tmp-a1b2c3", ".keep.drv.tmp-held00", ".keep.drv.tmp-toolong" }));
}

} // namespace
