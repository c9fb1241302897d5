// vantrix-cli as a user meets it: exit codes of every verb from one table (and the same table in the
// help, the README and both manuals), open failures said once with the next step, line settings given
// for one run reaching the line, connect warnings, script texts that are no command, simulate's defaults.
#include "cli/ExitStatus.h"
#include "comm/TermiosSpeed.h"
#include "tests/comm/FakeDeviceTree.h"
#include "tests/support/CliProcess.h"
#include "tests/support/FileText.h"
#include "tests/support/PtyPair.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

using vtest::Slurp;

struct CliRun {
    int code = -1; // -1: ended by a signal or did not end in time
    std::string out;
    std::string err;
};

class CliManners : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path()
            / ("vantrix-manners-" + std::to_string(::getpid()) + "-"
                + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // Runs vantrix-cli with args (no shell) and the environment plus env, standard input /dev/null.
    CliRun Cli(std::vector<std::string> args, std::vector<std::string> env = {}) const
    {
        vtest::CliProcess cli(VANTRIX_CLI_PATH, args, m_dir.string(), env);
        CliRun run;
        if (!cli.Ok())
            return run;
        run.code = cli.WaitOrKill(120s);
        run.out = cli.Out();
        run.err = cli.Err();
        return run;
    }

    // A driver file written from JSON by the tool itself.
    fs::path WriteDriver(const std::string& name, const std::string& json) const
    {
        std::ofstream(m_dir / "driver.json") << json;
        const fs::path path = m_dir / name;
        const std::string line = std::string(VANTRIX_CLI_PATH) + " driver write '" + path.string() + "' < '"
            + (m_dir / "driver.json").string() + "'";
        EXPECT_EQ(std::system(line.c_str()), 0) << line;
        return path;
    }

    static std::string Demo(const char* name) { return std::string(VANTRIX_DEMO_DRIVERS_DIR) + "/" + name; }

    fs::path m_dir;
};

// A process that holds a device open and does nothing else: `sleep` with the device as its input.
class Holder {
public:
    explicit Holder(const std::string& device)
    {
        char* argv[] = { const_cast<char*>("sleep"), const_cast<char*>("120"), nullptr };
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, device.c_str(), O_RDWR | O_NOCTTY, 0);
        // The descriptor is open once posix_spawn returns: the child has run its file actions.
        if (posix_spawnp(&m_pid, "sleep", &actions, nullptr, argv, environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Holder()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    pid_t Pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
};

TEST_F(CliManners, EveryVerbExitsByTheOneTable)
{
    const std::string missing = (m_dir / "missing.tbb").string();
    std::ofstream(m_dir / "damaged.tbb", std::ios::binary) << std::string("\xFF\xFF\x80", 3);
    const std::string damaged = (m_dir / "damaged.tbb").string();
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string err; // a part of standard error
    };
    const Case cases[] = {
        { { "--help" }, 0, "" },
        { { "--version" }, 0, "" },
        { { "capture", "--help" }, 0, "" },
        // Whatever CLI11's own code for a parse error, the tool's is 1.
        { {}, 1, "A subcommand is required" },
        { { "bogus" }, 1, "" },
        { { "send" }, 1, "DEVICE is required" },
        { { "driver", "dump", "a.tbb", "--kind", "xls" }, 1, "--kind" },
        { { "send", "/dev/null", "x", "--no-such-option" }, 1, "--no-such-option" },
        // Ranges said in words, never as the bounds of a double.
        { { "simulate", "--interval", "-5" }, 1, "--interval: takes 0 or a larger number, not -5\n" },
        { { "simulate", "--repeat", "many" }, 1, "--repeat: takes 0 or a larger number, not \"many\"\n" },
        { { "capture", Demo("Balance.tbb"), "--seconds", "0" }, 1,
            "--seconds: takes a number greater than 0, not 0\n" },
        { { "send", "/dev/null", "--serial-number", "10000", "x" }, 1,
            "--serial-number: takes a whole number from 0 to 9999, not 10000\n" },
        { { "send", "/dev/null", "--baud", "fast", "x" }, 1, "vantrix-cli: --baud takes" },
        { { "capture", Demo("Balance.tbb"), "--port", "/dev/null", "--framing", "8N9" }, 1,
            "capture: --framing takes" },
        // A port or a file to read that does not open: 2, a driver among them.
        { { "driver", "dump", missing }, 2, "missing.tbb" },
        { { "script", "select", missing, "S" }, 2, "missing.tbb" },
        { { "capture", missing }, 2, "missing.tbb" },
        { { "send", "/dev/null", "--settings", missing, "x" }, 2, "missing.tbb" },
        { { "send", "/dev/vantrix-no-such-port", "x" }, 2, "/dev/vantrix-no-such-port" },
        { { "capture", Demo("Balance.tbb"), "--port", "/dev/vantrix-no-such-port" }, 2,
            "/dev/vantrix-no-such-port" },
        // A driver that cannot be read, or a file that cannot be written: 3.
        { { "driver", "dump", damaged }, 3, "damaged.tbb" },
        { { "capture", damaged, "--seconds", "1" }, 3, "damaged.tbb" },
        { { "simulate", "--link", (m_dir / "no-such-dir" / "link").string() }, 3, "Cannot create the link" },
        { { "script", "apply", "xyz", "ChangeCharacter(5, a, b)" }, 4, "script error" },
        // A word that is nearly a sub-command or an option is named with what it probably meant.
        { { "captur" }, 1, "vantrix-cli: \"captur\" is no sub-command; did you mean capture?\n" },
        { { "driver", "dumb", "a.tbb" }, 1,
            "vantrix-cli driver: \"dumb\" is no sub-command; did you mean dump?\n" },
        { { "capture", Demo("Balance.tbb"), "--csv", "out.csv" }, 1,
            "vantrix-cli capture: unknown option --csv; did you mean --cells?\n" },
        { { "capture", Demo("Balance.tbb"), "--idel-exit=5" }, 1,
            "unknown option --idel-exit; did you mean --idle-exit?" },
        { { "--verison" }, 1, "unknown option --verison; did you mean --version?" },
        { { "capture" }, 1,
            "capture: give an instrument driver (DRIVER.tbb), or --port DEVICE for a device without one\n" },
    };
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& a : c.args)
            line += " " + a;
        SCOPED_TRACE("vantrix-cli" + line);
        const CliRun run = Cli(c.args);
        EXPECT_EQ(run.code, c.code) << run.err;
        EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    }
}

TEST_F(CliManners, HelpReadmeAndManualsGiveTheSameExitCodes)
{
    const CliRun root = Cli({ "--help" });
    const CliRun capture = Cli({ "capture", "--help" });
    const std::string manual = Slurp(fs::path(VANTRIX_SOURCE_DIR) / "res/man/vantrix-cli.1");
    const std::string readme = Slurp(fs::path(VANTRIX_SOURCE_DIR) / "README.md");
    const std::string html = Slurp(fs::path(VANTRIX_SOURCE_DIR) / "res/help/cli.html");
    ASSERT_NE(manual.find(".SH EXIT STATUS"), std::string::npos);
    for (const cli::ExitStatusRow& row : cli::ExitStatusTable()) {
        const std::string code = std::to_string(row.code);
        SCOPED_TRACE(code);
        std::string padded = code;
        padded.resize(std::max<std::size_t>(code.size() + 2, 5), ' ');
        EXPECT_NE(root.out.find("\n  " + padded + row.meaning + "\n"), std::string::npos) << root.out;
        // capture ends as when done on a stop signal: it lists every code but those two.
        EXPECT_EQ(capture.out.find("\n  " + padded + row.meaning + "\n") != std::string::npos, row.code < 100)
            << capture.out;
        EXPECT_NE(manual.find(".B " + code + "\n" + row.meaning + "\n"), std::string::npos);
        EXPECT_NE(readme.find("| " + code + " | " + row.meaning + " |"), std::string::npos);
        EXPECT_NE(html.find("<td>" + code + "</td><td>" + row.meaning + "</td>"), std::string::npos);
    }
}

TEST_F(CliManners, AnOpenFailureIsSaidOnceWithTheNextStep)
{
    // A device tree of the test's own, so the devices present are known.
    const fs::path dev = m_dir / "dev";
    fs::create_directories(dev);
    std::ofstream(dev / "ttyUSB0");
    std::ofstream(dev / "ttyACM1");
    const std::string present
        = "Serial devices present: " + (dev / "ttyUSB0").string() + ", " + (dev / "ttyACM1").string() + ".";
    const std::string root = "VANTRIX_DEV_ROOT=" + dev.string();
    const fs::path empty = m_dir / "empty-dev";
    fs::create_directories(empty);
    const fs::path elsewhere = WriteDriver(
        "Elsewhere.tbb", R"({"CCommParameter": {"m_nPort": -1, "m_strConnector": "/dev/vantrix-gone"}})");

    struct Case {
        std::vector<std::string> args;
        std::string devRoot;
        std::string err; // all of standard error
    };
    const Case cases[] = {
        { { "send", "/dev/vantrix-no-such-port", "x" }, root,
            "vantrix-cli: Cannot open /dev/vantrix-no-such-port: the device does not exist. " + present
                + "\n" },
        { { "capture", Demo("Balance.tbb"), "--port", "/dev/vantrix-no-such-port" }, root,
            "capture: Cannot open /dev/vantrix-no-such-port: the device does not exist. " + present + "\n" },
        // A driver without a connector (an old one with a port number): the port is for --port to give.
        { { "capture", Demo("PhMeter.tbb") }, root,
            "capture: The driver selects no serial port: give --port DEVICE. " + present + "\n" },
        { { "capture", Demo("PhMeter.tbb") }, "VANTRIX_DEV_ROOT=" + empty.string(),
            "capture: The driver selects no serial port: give --port DEVICE. No serial device is present; is "
            "the "
            "instrument's cable or adapter plugged in?\n" },
        { { "capture", elsewhere.string() }, root,
            "capture: Cannot open /dev/vantrix-gone: the device does not exist. " + present
                + " Give --port DEVICE to open another device.\n" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        const CliRun run = Cli(c.args, { c.devRoot });
        EXPECT_EQ(run.code, 2);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.out, "");
    }
}

TEST_F(CliManners, LineSettingsGivenForOneRunReachTheLine)
{
    vtest::PtyPair pty;
    ASSERT_TRUE(pty.Ok()) << pty.Error();
    const std::string balance = Demo("Balance.tbb");
    const std::string before = Slurp(balance);
    struct Case {
        std::vector<std::string> args;
        unsigned baud;
        bool twoStopBits;
        bool xon;
        bool rtsCts;
        std::string prefix; // of the warning that a pty keeps neither 7 data bits nor parity; empty: none
    };
    const Case cases[] = {
        { { "send", pty.SlavePath(), "--settings", balance, "--baud", "1200", "--framing", "7E2", "--flow",
              "xon", "x" },
            1200, true, true, false, "vantrix-cli: " },
        { { "send", pty.SlavePath(), "--baud", "4800", "--flow", "rts", "x" }, 4800, false, false, true, "" },
        { { "capture", balance, "--port", pty.SlavePath(), "--seconds", "0.2", "--baud", "2400", "--framing",
              "7o2" },
            2400, true, false, false, "capture: " },
        // A device without a driver: a new driver's line settings under the options.
        { { "capture", "--port", pty.SlavePath(), "--seconds", "0.2", "--baud", "4800", "--flow", "rts" },
            4800, false, false, true, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1] + " " + c.args[c.args.size() - 1]);
        const CliRun run = Cli(c.args);
        EXPECT_EQ(run.code, 0) << run.err;
        termios t {};
        ASSERT_EQ(::tcgetattr(pty.Slave(), &t), 0);
        unsigned baud = 0;
        ASSERT_EQ(TermiosGetSpeed(pty.Slave(), baud), 0);
        EXPECT_EQ(baud, c.baud);
        EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.twoStopBits);
        EXPECT_EQ((t.c_iflag & IXON) != 0, c.xon);
        EXPECT_EQ((t.c_cflag & CRTSCTS) != 0, c.rtsCts);
        const std::string warning = "warning: Connected, but " + pty.SlavePath()
            + " does not hold every setting: 8 data bits instead of 7 data bits";
        if (c.prefix.empty()) {
            EXPECT_EQ(run.err.find(warning), std::string::npos) << run.err;
        } else {
            EXPECT_NE(run.err.find(c.prefix + warning), std::string::npos) << run.err;
        }
    }
    pty.ReadMasterAvailable(200ms);
    // For this run only: the driver is as it was.
    EXPECT_EQ(Slurp(balance), before);
}

TEST_F(CliManners, AnotherProgramHoldingThePortIsNamedAfterConnecting)
{
    vtest::PtyPair pty;
    ASSERT_TRUE(pty.Ok()) << pty.Error();
    const std::string balance = Demo("Balance.tbb");
    const std::vector<std::string> send = { "send", pty.SlavePath(), "x" };
    const std::vector<std::string> capture
        = { "capture", balance, "--port", pty.SlavePath(), "--seconds", "0.2" };

    // This test holds the slave too, but as the owner of the master: the other end of the line, not a
    // second reader. Nothing to warn of.
    for (const auto& args : { send, capture }) {
        const CliRun run = Cli(args);
        EXPECT_EQ(run.code, 0) << run.err;
        EXPECT_EQ(run.err.find("also open"), std::string::npos) << run.err;
    }

    Holder holder(pty.SlavePath());
    ASSERT_GT(holder.Pid(), 0);
    const std::string named = pty.SlavePath() + " is also open in sleep (pid " + std::to_string(holder.Pid())
        + "): the bytes the device sends are split between the programs";
    for (const auto& [args, prefix] :
        { std::pair { send, "vantrix-cli: " }, std::pair { capture, "capture: " } }) {
        SCOPED_TRACE(args[0]);
        const CliRun run = Cli(args);
        EXPECT_EQ(run.code, 0) << run.err;
        EXPECT_NE(run.err.find(prefix + std::string("warning: ") + named), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("also open in sleep"), run.err.rfind("also open in sleep")) << run.err;
    }
    pty.ReadMasterAvailable(200ms);
}

TEST_F(CliManners, ScriptApplyWarnsOfATextThatIsNoCommand)
{
    struct Case {
        std::string command;
        std::string warning; // empty: none
    };
    const Case cases[] = {
        { "SkipCharacters(1)", "" },
        { "skipcharacters(1)",
            "vantrix-cli: warning: \"skipcharacters(1)\" is not a script command and does nothing; did you "
            "mean "
            "\"SkipCharacters(1)\"? (command names are case-sensitive)\n" },
        { "TrimLeft",
            "vantrix-cli: warning: \"TrimLeft\" is not a script command and does nothing; did you mean "
            "\"TrimLeft()\"? (a command needs its parentheses)\n" },
        { " TrimAll()",
            "vantrix-cli: warning: \" TrimAll()\" is not a script command and does nothing; did you mean "
            "\"TrimAll()\"? (nothing may stand before the name)\n" },
        { "SkipCharacters(abc)",
            "vantrix-cli: warning: \"abc\" in \"SkipCharacters(abc)\" is no whole number; SkipCharacters "
            "reads its "
            "Number as 0\n" },
        { "Skip(1)",
            "vantrix-cli: warning: \"Skip(1)\" is not a script command and does nothing; the commands are "
            "ChangeCharacter, ChangeCharacters, ChangeSpaces, InsertCharacter, RemoveCharacters, "
            "SkipCharacters, "
            "TrimAll, TrimLeft, each followed by its arguments in parentheses\n" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // The script runs a text that is no command as nothing: the result and the status do not change.
        const CliRun run = Cli({ "script", "apply", "<SPC>N<SPC>12", "TrimLeft()", c.command });
        EXPECT_EQ(run.code, 0);
        EXPECT_EQ(run.out, c.warning.empty() ? " 12\n" : "N 12\n");
        EXPECT_EQ(run.err, c.warning);
    }
}

// A "<WORD>" that is no control-code name goes out as typed; it is named where it is typed, with the
// name it probably meant.
TEST_F(CliManners, ANameThatIsNoControlCodeIsWarnedOf)
{
    vtest::PtyPair pty;
    ASSERT_TRUE(pty.Ok()) << pty.Error();
    struct Case {
        std::vector<std::string> args;
        std::string warning; // a line of standard error
    };
    const Case cases[] = {
        { { "script", "apply", "12<cr>" },
            "vantrix-cli: warning: \"<cr>\" is no control-code name and stays as the 4 characters typed; did "
            "you mean <CR>? (names are upper case)\n" },
        { { "send", pty.SlavePath(), "P<CRLF>" },
            "vantrix-cli: warning: \"<CRLF>\" is no control-code name and stays as the 6 characters typed; "
            "did "
            "you mean <CR><LF>?\n" },
        { { "capture", Demo("Balance.tbb"), "--port", pty.SlavePath(), "--seconds", "0.2", "--send",
              "<XYZ>" },
            "capture: warning: \"<XYZ>\" is no control-code name and stays as the 5 characters typed; the "
            "names "
            "are <NUL> to <US> (such as <CR>, <LF>, <HT>, <ESC>) and <SPC>\n" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        const CliRun run = Cli(c.args);
        EXPECT_EQ(run.code, 0) << run.err;
        EXPECT_NE(run.err.find(c.warning), std::string::npos) << run.err;
    }
    // What went out is what was typed.
    EXPECT_EQ(pty.ReadMasterAvailable(1s), "P<CRLF><XYZ>");
    // Text in lower case between brackets is taken for text.
    EXPECT_EQ(Cli({ "script", "apply", "a<b>c" }).err, "");
}

// A file that --send names and that does not open is refused before the port opens, with the message
// of send (capture used to go on without it and exit 0).
TEST_F(CliManners, CaptureRefusesASendFileThatDoesNotOpenAsSendDoes)
{
    vtest::PtyPair pty;
    ASSERT_TRUE(pty.Ok()) << pty.Error();
    const std::string missing = (m_dir / "missing.bin").string();
    const CliRun send = Cli({ "send", pty.SlavePath(), "^$F" + missing + "^$F" });
    EXPECT_EQ(send.code, 2);
    const std::string sentence = "Cannot send file " + missing + ": No such file or directory\n";
    EXPECT_EQ(send.err, "vantrix-cli: " + sentence);
    const std::string driverDir = "VANTRIX_DRIVER_DIR=" + m_dir.string();
    struct Case {
        std::string command;
        std::string err;
    };
    const Case cases[] = {
        { "A^$F" + missing + "^$FB", "capture: " + sentence },
        { "^$Enone.txt^$E",
            "capture: Cannot open the command file " + (m_dir / "none.txt").string()
                + ": No such file or directory\n" },
        { "^$F" + m_dir.string() + "^$F",
            "capture: Cannot send file " + m_dir.string() + ": it is a folder, not a file to send\n" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const CliRun run
            = Cli({ "capture", Demo("Balance.tbb"), "--port", pty.SlavePath(), "--send", c.command },
                { driverDir });
        EXPECT_EQ(run.code, 2);
        EXPECT_EQ(run.err, c.err);
    }
    // Nothing went out: not the text before the file, not the file.
    EXPECT_EQ(pty.ReadMasterAvailable(200ms), "");
}

// A bare driver name is looked for in the working folder, then in the driver directory; a file that is
// no instrument driver says what it is instead of the byte at which reading stopped.
TEST_F(CliManners, DriversAreFoundAndOtherFilesSayWhatTheyAre)
{
    const fs::path drivers = m_dir / "drivers";
    fs::create_directories(drivers);
    fs::copy_file(Demo("PhMeter.tbb"), drivers / "Lookup.tbb");
    const fs::path work = m_dir / "work";
    fs::create_directories(work);
    const std::string driverDir = "VANTRIX_DRIVER_DIR=" + drivers.string();
    std::ofstream(m_dir / "notes.tbb") << "S  12.5 g\nS  12.6 g\n";
    std::ofstream(m_dir / "balance.json") << Cli({ "driver", "dump", Demo("Balance.tbb") }).out;
    const std::string vt100 = Demo("Vt100.drv");
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string err; // a part of standard error
    };
    const Case cases[] = {
        // Found in the driver directory: the pH meter names no port.
        { { "capture", "Lookup.tbb" }, 2, "The driver selects no serial port" },
        { { "script", "select", "Lookup.tbb", "S" }, 0, "" },
        { { "driver", "dump", "Lookup.tbb" }, 0, "" },
        { { "send", "/dev/vantrix-no-such-port", "--settings", "Lookup.tbb", "x" }, 2,
            "Cannot open /dev/vantrix-no-such-port" },
        { { "capture", "Nowhere.tbb" }, 2,
            "capture: \"Nowhere.tbb\" is neither in the working folder nor in the driver directory ("
                + drivers.string() + ")\n" },
        { { "capture", vt100 }, 3,
            "capture: \"" + vt100 + "\" is a terminal driver (.drv), not an instrument driver (.tbb)\n" },
        { { "script", "select", vt100, "S" }, 3,
            "is a terminal driver (.drv), not an instrument driver (.tbb)\n" },
        { { "capture", (m_dir / "notes.tbb").string() }, 3,
            "is a text file, not an instrument driver (.tbb)\n" },
        { { "capture", (m_dir / "balance.json").string() }, 3,
            "is JSON, not an instrument driver; vantrix-cli driver write NAME.tbb < balance.json makes a "
            "driver "
            "of it\n" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        const CliRun run = Cli(c.args, { driverDir });
        EXPECT_EQ(run.code, c.code) << run.err;
        EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    }
    // The working folder comes first.
    WriteDriver("Lookup.tbb", R"({"CCommParameter": {"m_strConnector": "/dev/vantrix-gone"}})");
    const fs::path back = fs::current_path();
    fs::current_path(m_dir);
    const CliRun here = Cli({ "capture", "Lookup.tbb" }, { driverDir });
    fs::current_path(back);
    EXPECT_EQ(here.code, 2);
    EXPECT_NE(here.err.find("Cannot open /dev/vantrix-gone"), std::string::npos) << here.err;
}

// The serial devices as the Communication page sees them, with what picking one takes; a fake device
// tree of the test's own (links to a real pty), so that everything is known.
TEST_F(CliManners, PortsListsEachDeviceWithItsLinksIdentityDriverAndHolders)
{
    {
        vtest::FakeDeviceTree empty;
        const CliRun none = Cli({ "ports" });
        EXPECT_EQ(none.code, 0);
        EXPECT_EQ(none.out, "no serial devices found\n");
        EXPECT_EQ(Cli({ "ports", "--json" }).out, "[]\n");
    }
    vtest::PtyPair pty;
    ASSERT_TRUE(pty.Ok()) << pty.Error();
    vtest::FakeDeviceTree tree;
    tree.AddUsbTty("usb1/1-1", "0403", "A12345", "1-1:1.0/ttyUSB0/tty/ttyUSB0");
    fs::create_directory_symlink(
        "../../../../bus/usb-serial/drivers/ftdi_sio", tree.Sys() / "devices/pci0000:00/usb1/1-1/driver");
    tree.AddUsbTty("usb1/1-2", "2341", "", "1-2:1.0/tty/ttyACM0", "0043");
    tree.AddTty("devices/platform/serial8250/tty/ttyS0", "4");
    for (const char* name : { "ttyUSB0", "ttyACM0", "ttyS0" })
        tree.AddNode(name, pty.SlavePath());
    fs::create_directories(tree.Dev() / "serial/by-id");
    fs::create_directories(tree.Dev() / "serial/by-path");
    const std::string byId
        = (tree.Dev() / "serial/by-id/usb-FTDI_FT232R_USB_UART_A12345-if00-port0").string();
    const std::string byPath = (tree.Dev() / "serial/by-path/pci-0000:00:14.0-usb-0:1:1.0-port0").string();
    fs::create_symlink("../../ttyUSB0", byId);
    fs::create_symlink("../../ttyUSB0", byPath);
    tree.AddProcess(4242, "minicom", { pty.SlavePath() });
    const std::string dev = tree.Dev().string();

    const CliRun text = Cli({ "ports" });
    EXPECT_EQ(text.code, 0) << text.err;
    // The pty stands for all three nodes, so minicom holds each of them.
    EXPECT_EQ(text.out,
        dev + "/ttyUSB0\n  by-id:    " + byId + "\n  by-path:  " + byPath
            + "\n  USB:      vendor 0403, product 6001, serial A12345, interface 0\n  driver:   ftdi_sio\n  "
              "held by:  minicom (pid 4242)\n  access:   you may open it\n\n"
            + dev
            + "/ttyACM0\n  USB:      vendor 2341, product 0043, serial none, interface 0\n  held by:  "
              "minicom (pid "
              "4242)\n  access:   you may open it\n\n"
            + dev + "/ttyS0\n  held by:  minicom (pid 4242)\n  access:   you may open it\n");

    const CliRun json = Cli({ "ports", "--json" });
    EXPECT_EQ(json.code, 0) << json.err;
    const nlohmann::json list = nlohmann::json::parse(json.out);
    ASSERT_EQ(list.size(), 3u) << json.out;
    EXPECT_EQ(list[0]["path"], dev + "/ttyUSB0");
    EXPECT_EQ(list[0]["byId"], nlohmann::json::array({ byId }));
    EXPECT_EQ(list[0]["usb"]["serial"], "A12345");
    EXPECT_EQ(list[0]["driver"], "ftdi_sio");
    EXPECT_EQ(list[0]["holders"][0]["pid"], 4242);
    EXPECT_EQ(list[0]["mayOpen"], true);
    EXPECT_TRUE(list[2]["usb"].is_null());
}

TEST_F(CliManners, SimulateHelpShowsEveryDefaultAndRecommendsALink)
{
    const CliRun run = Cli({ "simulate", "--help" });
    EXPECT_EQ(run.code, 0);
    for (const char* option : { "--interval INT:NONNEGATIVE=1000", "--repeat INT:NONNEGATIVE=1",
             "--flood UINT=0", "--linger INT:NONNEGATIVE=500", "give --link PATH" })
        EXPECT_NE(run.out.find(option), std::string::npos) << option << "\n" << run.out;
}

} // namespace
