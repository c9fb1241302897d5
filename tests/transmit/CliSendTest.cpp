// vantrix-cli send end to end: command strings with a serial number and a file to a pty, the progress
// line, driver settings, and a port that does not open.
#include "tests/transmit/MasterReader.h"
#include "tests/transmit/TransmitFixture.h"

#include <fstream>
#include <sstream>
#include <sys/wait.h>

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
    // One progress line, rewritten in place, ended once.
    EXPECT_NE(r.err.find("\rSending file " + path + "  100%  "), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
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

TEST(CliSend, PortThatDoesNotOpenExitsTwo)
{
    TempDir dir;
    CliResult r = RunCli({ "send", "/dev/vantrix-no-such-port", "x" }, dir);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("Cannot open /dev/vantrix-no-such-port"), std::string::npos) << r.err;
}

} // namespace
