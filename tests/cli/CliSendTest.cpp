// vantrix-cli send end to end: command strings with a serial number and a file to a pty, the progress
// line, driver settings, a file's tail that reaches a reader who paused near its end, stop signals, a
// lost device, and a port that does not open.
#include "tests/comm/MasterReader.h"
#include "tests/comm/TransmitFixture.h"
#include "tests/support/CliProcess.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

namespace {

using namespace vtest;

struct CliResult {
    int exitCode = -1;
    std::string err;
};

// Runs vantrix-cli with arguments that hold no single quote; standard error is kept.
CliResult RunCli(const std::vector<std::string>& args, const TempDir& dir)
{
    std::string errPath = dir.Path() + "/stderr.txt";
    std::string line = "timeout 120 '" + std::string(VANTRIX_CLI_PATH) + "'";
    for (const std::string& a : args)
        line += " '" + a + "'";
    line += " 2>'" + errPath + "' </dev/null";
    CliResult result;
    int status = std::system(line.c_str());
    if (status != -1 && WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    std::ifstream in(errPath);
    std::stringstream ss;
    ss << in.rdbuf();
    result.err = ss.str();
    ::unlink(errPath.c_str());
    return result;
}

TEST(CliSend, CommandsSerialNumberAndFile)
{
    PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    TempDir dir;
    std::string content = Pattern(10000);
    std::string path = dir.Write("data.bin", content);
    MasterReader reader(pty.Master());
    CliResult r = RunCli({ "send", pty.SlavePath(), "--serial-number", "1234", "A<NUL>1<CR>", "X^$S0x1F00^$S",
                             "^$F" + path + "^$FB" },
        dir);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // A zero byte is sent like any other, and what follows it too.
    std::string expected = std::string("A\0", 2) + "1\rXS30900001F00000004D201" + content + "B";
    ASSERT_TRUE(reader.WaitFor(expected.size(), 10s)) << reader.Size();
    reader.WaitQuiet();
    EXPECT_TRUE(reader.Data() == expected) << "received " << reader.Size() << " of " << expected.size();
    // Standard error is no terminal: a short file gets one progress line, at its end.
    EXPECT_EQ(r.err.rfind("Sending file " + path + "  100%  10000 of 10000 bytes  ", 0), 0u) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(r.err.find('\r'), std::string::npos) << r.err;
}

TEST(CliSend, SerialNumberWithoutOptionAbandonsTheRest)
{
    PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    TempDir dir;
    MasterReader reader(pty.Master());
    CliResult r = RunCli({ "send", pty.SlavePath(), "1^$S5^$S2" }, dir);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("--serial-number"), std::string::npos) << r.err;
    reader.WaitQuiet();
    EXPECT_EQ(reader.Data(), "1");
}

TEST(CliSend, SettingsFromADriver)
{
    PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    TempDir dir;
    MasterReader reader(pty.Master());
    for (const char* driver : { "Balance.tbb", "Vt100.drv" }) {
        SCOPED_TRACE(driver);
        CliResult r = RunCli({ "send", pty.SlavePath(), "--settings",
                                 std::string(VANTRIX_DEMO_DRIVERS_DIR) + "/" + driver, "ping" },
            dir);
        EXPECT_EQ(r.exitCode, 0) << r.err;
    }
    reader.WaitQuiet();
    EXPECT_EQ(reader.Data(), "pingping");

    CliResult missing = RunCli({ "send", pty.SlavePath(), "--settings", dir.Path() + "/none.tbb", "x" }, dir);
    EXPECT_EQ(missing.exitCode, 2) << missing.err;

    // A file that does not open is no success.
    CliResult noFile = RunCli({ "send", pty.SlavePath(), "^$F" + dir.Path() + "/none.txt^$F" }, dir);
    EXPECT_EQ(noFile.exitCode, 2) << noFile.err;
    EXPECT_NE(
        noFile.err.find("Cannot send file " + dir.Path() + "/none.txt: No such file"), std::string::npos)
        << noFile.err;
}

// A device that stops reading near the end of a file: what the line took before the tool closed the
// port still reaches the device when it reads again. The reader stops at a point in the last 8 KiB,
// waits until vantrix-cli has exited, then reads on.
TEST(CliSend, TailReachesAReaderThatPausedNearTheEnd)
{
    TempDir dir;
    const std::string content = Pattern(100000);
    const std::string path = dir.Write("tail.bin", content);
    constexpr std::size_t kRuns = 20;
    constexpr std::size_t kWindow = 8192;
    for (std::size_t run = 0; run < kRuns; ++run) {
        // From 8 KiB before the end up to the last byte.
        const std::size_t stall = content.size() - kWindow + run * (kWindow - 1) / (kRuns - 1);
        SCOPED_TRACE("reader stops after " + std::to_string(stall) + " bytes");
        PtyPair pty;
        ASSERT_TRUE(pty.Ok());
        std::string head;
        std::thread reader([&] {
            while (head.size() < stall) {
                std::string part = pty.ReadMaster(stall - head.size(), 10s);
                if (part.empty())
                    return;
                head += part;
            }
        });
        CliResult r = RunCli({ "send", pty.SlavePath(), "^$F" + path + "^$F" }, dir);
        reader.join();
        EXPECT_EQ(r.exitCode, 0) << r.err;
        ASSERT_EQ(head.size(), stall);
        const std::string tail = pty.ReadMaster(content.size() - stall, 2s);
        EXPECT_EQ(tail.size(), content.size() - stall);
        EXPECT_TRUE(head + tail == content);
    }
}

// vantrix-cli started beside the test, which acts on the line and the process while it runs.
class CliChild {
public:
    CliChild(const std::vector<std::string>& args, const TempDir& dir)
        : m_cli(VANTRIX_CLI_PATH, args, dir.Path())
    {
    }
    bool Ok() const { return m_cli.Ok(); }
    void Signal(int signal) const { m_cli.Signal(signal); }
    // Waits for the exit (killed after `timeout`); the exit code is -1 unless it exited by itself.
    CliResult Wait(std::chrono::milliseconds timeout = 30s)
    {
        CliResult result;
        result.exitCode = m_cli.WaitOrKill(timeout);
        result.err = m_cli.Err();
        return result;
    }

private:
    vtest::CliProcess m_cli;
};

// The number written in `text` right after `prefix`; nothing when the prefix is not there.
std::optional<std::uint64_t> NumberAfter(const std::string& text, const std::string& prefix)
{
    const auto at = text.find(prefix);
    if (at == std::string::npos)
        return std::nullopt;
    return std::strtoull(text.c_str() + at + prefix.size(), nullptr, 10);
}

// A device that stops reading, then a stop signal: the file stops, the tool says how much of it went,
// and exits with 128 + the signal.
TEST(CliSend, StopSignalEndsTheFileAndTellsWhatWent)
{
    struct Row {
        int signal;
        const char* name;
        int exitCode;
    };
    for (const Row& row : { Row { SIGINT, "SIGINT", 130 }, Row { SIGTERM, "SIGTERM", 143 } }) {
        SCOPED_TRACE(row.name);
        PtyPair pty;
        ASSERT_TRUE(pty.Ok());
        TempDir dir;
        const std::string content = Pattern(1 << 20);
        const std::string path = dir.Write("big.bin", content);
        CliChild child({ "send", pty.SlavePath(), "^$F" + path + "^$F" }, dir);
        ASSERT_TRUE(child.Ok());
        // Bytes on the line: the tool has caught the signals and the file is going out; then nothing
        // more is read, and the file waits for the line.
        ASSERT_EQ(pty.ReadMaster(65536, 10s).size(), 65536u);
        child.Signal(row.signal);
        const CliResult r = child.Wait();
        EXPECT_EQ(r.exitCode, row.exitCode) << r.err;
        const std::string stopped = std::string("stopped by ") + row.name + ": ";
        const auto sent = NumberAfter(r.err, stopped);
        const auto notSent = NumberAfter(r.err, " bytes of " + path + " sent, ");
        ASSERT_TRUE(sent && notSent) << r.err;
        EXPECT_GE(*sent, 65536u);
        EXPECT_GT(*notSent, 0u);
        EXPECT_EQ(*sent + *notSent, content.size()) << r.err;
    }
}

// The device goes away during a file: the tool names the file, says how much of it never went out (the
// rest of the file, not the chunk under way) and exits 5.
TEST(CliSend, LostDeviceTellsTheBytesOfTheFileNotSent)
{
    PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    TempDir dir;
    const std::string content = Pattern(1 << 20);
    const std::string path = dir.Write("big.bin", content);
    CliChild child({ "send", pty.SlavePath(), "^$F" + path + "^$F", "after" }, dir);
    ASSERT_TRUE(child.Ok());
    ASSERT_EQ(pty.ReadMaster(65536, 10s).size(), 65536u);
    pty.CloseMaster();
    const CliResult r = child.Wait();
    EXPECT_EQ(r.exitCode, 5) << r.err;
    const auto notSent = NumberAfter(r.err, path + ": ");
    ASSERT_TRUE(notSent) << r.err;
    // At most what the kernel holds of a pty beyond the bytes read went.
    EXPECT_GE(*notSent, content.size() - 65536 - 65536) << r.err;
    EXPECT_LT(*notSent, content.size() - 65536 + 1) << r.err;
    EXPECT_NE(r.err.find(" of " + std::to_string(content.size()) + " bytes of the file were not sent"),
        std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("was lost"), std::string::npos) << r.err;
}

// Files that are no regular files: a FIFO nobody writes used to hold the tool in open() past every
// SIGINT; /dev/zero showed "100% ... of 0 bytes" and a folder "4096 of 4096 bytes ... were not sent".
TEST(CliSend, WhatIsNoRegularFileIsSaidAndAStopSignalEndsItsWait)
{
    TempDir dir;
    const std::string fifo = dir.Path() + "/fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& stream : { fifo, std::string("/dev/zero") }) {
        SCOPED_TRACE(stream);
        PtyPair pty;
        ASSERT_TRUE(pty.Ok());
        CliChild child({ "send", pty.SlavePath(), "x^$F" + stream + "^$F" }, dir);
        ASSERT_TRUE(child.Ok());
        // The byte before the file is on the line: the signals are caught and the file has begun.
        ASSERT_EQ(pty.ReadMaster(1, 10s), "x");
        if (stream == "/dev/zero") {
            ASSERT_EQ(pty.ReadMaster(4096, 10s).size(), 4096u);
        }
        child.Signal(SIGINT);
        const CliResult r = child.Wait(20s);
        EXPECT_EQ(r.exitCode, 130) << r.err;
        EXPECT_NE(r.err.find("stopped by SIGINT: "), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find(" of 0 bytes"), std::string::npos) << r.err;
        const std::string said = stream == fifo
            ? "stopped by SIGINT: 0 bytes of " + fifo + " sent, 0 not sent"
            : "Sending /dev/zero (a character device)  ";
        EXPECT_NE(r.err.find(said), std::string::npos) << r.err;
    }
    ::unlink(fifo.c_str());

    PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    const CliResult folder = RunCli({ "send", pty.SlavePath(), "^$F" + dir.Path() + "^$F" }, dir);
    EXPECT_EQ(folder.exitCode, 2) << folder.err;
    EXPECT_EQ(
        folder.err, "vantrix-cli: Cannot send file " + dir.Path() + ": it is a folder, not a file to send\n");
}

TEST(CliSend, PortThatDoesNotOpenExitsTwo)
{
    TempDir dir;
    CliResult r = RunCli({ "send", "/dev/vantrix-no-such-port", "x" }, dir);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("Cannot open /dev/vantrix-no-such-port"), std::string::npos) << r.err;
}

} // namespace
