// vantrix-cli driver dump / write, run as the operator runs them.
#include "records/DriverFiles.h"
#include "tests/support/FileText.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Drives the built command-line tool through a shell and checks exit status, output and the bytes
// of the files it writes. Shell() runs a command line and hands back its status and standard
// output in a ShellResult; standard error is in that text only where the command redirects it. In
// a pipeline the status is that of the last command, so a dump piped into a write reports the
// write. Each test works in the fixture's directory, made before it and removed after it, and
// compares files byte for byte with demo drivers or hand-built records.
struct ShellResult {
    int status;
    std::string out;
};

// Runs a shell command line; returns its exit status and standard output.
ShellResult Shell(const std::string& command)
{
    // Starts at -1, a status no test expects, so a pipe that cannot be opened fails the check that
    // follows.
    ShellResult run { -1, {} };
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return run;
    char buffer[4096];
    std::size_t n;
    // Appends by count, not as a C string, so zero bytes in the output are kept.
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        run.out.append(buffer, n);
    const int status = ::pclose(pipe);
    // pclose gives a wait status, not an exit code; a shell ended by a signal has no exit code and
    // counts as -1.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

using vtest::Slurp;

class CliDriver : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test programs running side by side apart; tests within one process
        // use the same path in turn, which works because TearDown removes it.
        m_dir = fs::temp_directory_path() / ("vantrix-cli-" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }
    std::string Cli() const { return VANTRIX_CLI_PATH; }
    fs::path m_dir;
};

TEST_F(CliDriver, DumpThenWriteGivesTheSameBytes)
{
    for (const char* name : { "Balance.tbb", "PhMeter.tbb", "Vt100.drv", "v24print.drv" }) {
        const fs::path demo = fs::path(VANTRIX_DEMO_DRIVERS_DIR) / name;
        const fs::path copy = m_dir / name;
        // v24print.drv and Vt100.drv end alike, so the extension cannot tell write which kind to
        // make; --kind says it.
        const ShellResult run
            = Shell(Cli() + " driver dump '" + demo.string() + "' | " + Cli() + " driver write '"
                + copy.string() + "'" + (std::string(name) == "v24print.drv" ? " --kind v24" : ""));
        EXPECT_EQ(run.status, 0) << name;
        EXPECT_EQ(Slurp(copy), Slurp(demo)) << name;
    }
}

TEST_F(CliDriver, DumpShowsMembersInFileOrder)
{
    const ShellResult run = Shell(Cli() + " driver dump '" VANTRIX_DEMO_DRIVERS_DIR "/PhMeter.tbb'");
    ASSERT_EQ(run.status, 0);
    const auto port = run.out.find("\"m_nPort\": 2");
    const auto baud = run.out.find("\"m_nBaudRate\": 2400");
    EXPECT_NE(port, std::string::npos) << run.out;
    EXPECT_NE(baud, std::string::npos) << run.out;
    // A text that is not found gives npos, the largest value, so this comparison alone would pass
    // with the baud rate missing; the two checks before it rule that out.
    EXPECT_LT(port, baud);
    EXPECT_NE(run.out.find("\"m_arrSequences\": []"), std::string::npos) << run.out;
}

TEST_F(CliDriver, EveryByteSurvivesJson)
{
    // A driver name holding all 256 byte values, written through JSON and back.
    std::string name;
    for (int c = 1; c < 256; ++c)
        name.push_back(static_cast<char>(c));
    std::string file;
    // 0xFF announces a two-byte length, low byte first: the 255 bytes of the name give FF, then FF
    // 00.
    file.push_back(static_cast<char>(0xFF));
    file.push_back(static_cast<char>(name.size() & 0xFF));
    file.push_back(static_cast<char>(name.size() >> 8));
    file += name;
    // The explicit length is needed: without it the string would end at the first zero byte and be
    // empty.
    file += std::string("\x00\x00\x00", 3);
    std::ofstream(m_dir / "bytes.tbb", std::ios::binary) << file;
    const ShellResult dump = Shell(Cli() + " driver dump '" + (m_dir / "bytes.tbb").string()
        + "' 2>/dev/null | " + Cli() + " driver write '" + (m_dir / "again.tbb").string() + "'");
    EXPECT_EQ(dump.status, 0);
    const std::string again = Slurp(m_dir / "again.tbb");
    // Only the beginning is compared, since the written file may go on after the records given
    // here.
    EXPECT_EQ(again.substr(0, file.size()), file);
}

TEST_F(CliDriver, FailuresHaveTheirExitStatus)
{
    EXPECT_EQ(Shell(Cli() + " driver dump '" + (m_dir / "missing.tbb").string() + "' 2>/dev/null").status, 2);

    // The file ends after four bytes. The last two, 80 25, are 0x2580 = 9600, so the dump can
    // still show the baud rate read before the end, along with the error at byte 4.
    std::ofstream(m_dir / "short.drv", std::ios::binary) << std::string("\xFF\xFF\x80\x25", 4);
    const ShellResult damaged = Shell(Cli() + " driver dump '" + (m_dir / "short.drv").string() + "' 2>&1");
    EXPECT_EQ(damaged.status, 3);
    EXPECT_NE(damaged.out.find("byte 4"), std::string::npos) << damaged.out;
    EXPECT_NE(damaged.out.find("\"m_nBaudRate\": 9600"), std::string::npos) << damaged.out;

    EXPECT_EQ(Shell("echo '{not json' | " + Cli() + " driver write '" + (m_dir / "x.drv").string()
                  + "' 2>/dev/null")
                  .status,
        1);
    EXPECT_FALSE(fs::exists(m_dir / "x.drv"));

    // Members left out keep their defaults.
    EXPECT_EQ(Shell("echo '{\"CCommParameter\": {\"m_nBaudRate\": 300}}' | " + Cli() + " driver write '"
                  + (m_dir / "y.drv").string() + "'")
                  .status,
        0);
    // 2C 01 is 0x012C = 300, the rate given; the 01 00 before it comes from a default.
    EXPECT_EQ(Slurp(m_dir / "y.drv").substr(0, 4), std::string("\x01\x00\x2C\x01", 4));
}

TEST_F(CliDriver, HostileInputIsRefusedAndWritesNothing)
{
    struct Case {
        const char* name;
        std::string json;
        const char* message;
    };
    // The numbers sit just outside what fits: 65544 is 65536 + 8, 4294967296 is 2^32, and 65535
    // has the same 16 bits as -1. Each message is the part that must name the member, the option
    // or the limit concerned.
    const Case cases[] = {
        { "nested 50,000 deep", std::string(50000, '[') + std::string(50000, ']'), "nested more than" },
        { "data bits beyond 16 bits", R"({"CCommParameter": {"m_nDataBits": 65544}})", "--truncate" },
        { "beyond 32 bits", R"({"CCommParameter": {"m_nBaudRate": 4294967296}})", "m_nBaudRate" },
        { "negative baud rate", R"({"CCommParameter": {"m_nBaudRate": -1}})", "m_nBaudRate" },
        { "fraction", R"({"CCommParameter": {"m_nBaudRate": 9600.9}})", "m_nBaudRate" },
        { "1e20", R"({"CCommParameter": {"m_nBaudRate": 1e20}})", "m_nBaudRate" },
        { "70,000 columns", R"({"CTerminalParameter": {"m_nColumns": 70000}})", "m_nColumns" },
        { "port 65535", R"({"CCommParameter": {"m_nPort": 65535}})", "m_nPort" },
        { "text for a list", R"({"CFunctionKeysParameter": {"m_arrNames": "F1"}})", "m_arrNames" },
        { "object for a list", R"({"CFunctionKeysParameter": {"m_arrNames": {"a": "F1"}}})", "m_arrNames" },
        { "unknown member", R"({"CCommParameter": {"m_nBaud": 1}})", "m_nBaud" },
        { "a text beyond the file size limit",
            R"({"CDriverParameter": {"m_strName": ")" + std::string(10 << 20, 'n') + "\"}}",
            "larger than any driver file" },
    };
    for (const auto& c : cases) {
        std::ofstream(m_dir / "in.json", std::ios::binary) << c.json;
        const fs::path target = m_dir / "hostile.tbb";
        // The JSON comes from a file because the largest case, over 10 MiB, is too long for a
        // command line.
        const ShellResult run = Shell(
            Cli() + " driver write '" + target.string() + "' < '" + (m_dir / "in.json").string() + "' 2>&1");
        EXPECT_EQ(run.status, 1) << c.name << ": " << run.out;
        EXPECT_NE(run.out.find(c.message), std::string::npos) << c.name << ": " << run.out;
        EXPECT_FALSE(fs::exists(target)) << c.name;
        // The one entry is in.json, so neither the target nor a temporary file was left behind.
        // This needs a directory that was empty at the start.
        EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()), 1) << c.name;
    }
}

// What the file format keeps is written, and what it changes on reading is said: a connector given
// alone gets the port number that keeps it; a sequence list that begins with null is written as given
// and reads back empty.
TEST_F(CliDriver, WriteKeepsWhatTheFormatCanKeepAndSaysWhatReadsBackOtherwise)
{
    struct Case {
        const char* json;
        const char* dumped; // a part of the dump of the file written
        const char* warning; // a part of standard error; empty: nothing at all
    };
    // The first two cases write the same JSON and look at different parts of the dump. The third
    // needs the j delimiter, as its text contains )" and would end a plain raw string early.
    const Case cases[] = {
        { R"({"CCommParameter": {"m_strConnector": "/dev/ttyUSB0"}})",
            "\"m_nPort\": -1,\n    \"m_nBaudRate\": 9600", "" },
        { R"({"CCommParameter": {"m_strConnector": "/dev/ttyUSB0"}})", "\"m_strConnector\": \"/dev/ttyUSB0\"",
            "" },
        { R"j({"CScript": {"m_arrInputStrings": ["A", "B"], "m_arrSequences": [null, ["X()"]]}})j",
            "\"m_arrSequences\": []", "CScript.m_arrSequences begins with null" },
        { R"({"CScript": {"m_arrSequences": [null]}})", "\"m_arrSequences\": []",
            "a list whose first sequence is null reads back empty" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        const fs::path target = m_dir / "kept.tbb";
        // Without this, a write that fails would leave the previous case's file to be dumped.
        fs::remove(target);
        std::ofstream(m_dir / "in.json") << c.json;
        const ShellResult write = Shell(
            Cli() + " driver write '" + target.string() + "' < '" + (m_dir / "in.json").string() + "' 2>&1");
        EXPECT_EQ(write.status, 0) << write.out;
        // An empty warning is checked as no output at all, since finding an empty text would
        // succeed on anything.
        if (*c.warning)
            EXPECT_NE(write.out.find(c.warning), std::string::npos) << write.out;
        else
            EXPECT_EQ(write.out, "");
        const ShellResult dump = Shell(Cli() + " driver dump '" + target.string() + "'");
        EXPECT_EQ(dump.status, 0);
        EXPECT_NE(dump.out.find(c.dumped), std::string::npos) << dump.out;
    }
}

TEST_F(CliDriver, TruncateStoresTheLowSixteenBits)
{
    const ShellResult run = Shell(R"(echo '{"CCommParameter": {"m_nDataBits": 65544}}' | )" + Cli()
        + " driver write --truncate '" + (m_dir / "t.drv").string() + "'");
    EXPECT_EQ(run.status, 0);
    // 65544 is 0x10008; its low 16 bits are 8, stored as 08 00.
    EXPECT_EQ(Slurp(m_dir / "t.drv").substr(6, 2), std::string("\x08\x00", 2));
}

// A baud rate beyond the record's 16 bits is written and dumped whole, without --truncate.
TEST_F(CliDriver, TrueRateBeyondSixteenBits)
{
    const std::string path = (m_dir / "fast.drv").string();
    ASSERT_EQ(Shell(R"(echo '{"CCommParameter": {"m_nBaudRate": 921600}}' | )" + Cli() + " driver write '"
                  + path + "'")
                  .status,
        0);
    EXPECT_EQ(Slurp(path).substr(2, 2), std::string("\x00\x10", 2)); // the low 16 bits, as before
    const ShellResult dump = Shell(Cli() + " driver dump '" + path + "'");
    // The two bytes above hold only 0x1000 = 4096 of 921600 (0xE1000), so the whole rate must come
    // from elsewhere in the file.
    EXPECT_NE(dump.out.find("\"m_nBaudRate\": 921600"), std::string::npos) << dump.out;
}

TEST_F(CliDriver, DumpOfAnAmplifiedDriverStopsWithAnArchiveError)
{
    // One sequence holding a 1 MiB text and 100 references to it: 101 MiB written out.
    CDriverParameter driver;
    CCommParameter comm;
    CTerminalParameter terminal;
    CFunctionKeysParameter keys;
    CScriptRecord script;
    script.m_arrSequences = { std::make_shared<CStringArray>(CStringArray { std::string(1 << 20, 'x') }) };
    std::string file = StoreRecords(driver, comm, terminal, keys, script);
    // The list's count stands 8 bytes before the first class name, low byte first. Changing that
    // one byte from 1 to 101 is enough, and it must equal the one real sequence plus the
    // references appended below.
    const auto count = file.find("CStringArray") - 8;
    file[count] = 101;
    for (int i = 0; i < 100; ++i)
        file += std::string("\x02\x00", 2); // object number 2: the sequence, after its class
    std::ofstream(m_dir / "amplified.tbb", std::ios::binary) << file;
    // The order of the redirections matters: standard error goes to the pipe first, then the dump
    // itself is dropped. The other way round both would be lost.
    const ShellResult run
        = Shell(Cli() + " driver dump '" + (m_dir / "amplified.tbb").string() + "' 2>&1 >/dev/null");
    EXPECT_EQ(run.status, 3);
    EXPECT_NE(run.out.find("more than 64 MiB"), std::string::npos) << run.out;
}

} // namespace
