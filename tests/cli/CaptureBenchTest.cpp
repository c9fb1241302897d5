// vantrix-cli capture as a new user at the bench meets it, on real ptys: a device without a driver, the
// worksheet files of a driver whose worksheet is off, output files that exist already or whose folder
// does not, and a reader of standard output that goes away.
#include "tests/support/CliProcess.h"
#include "tests/support/FileText.h"
#include "tests/support/PtyPair.h"
#include "tests/support/Slowdown.h"
#include "tests/support/TestDriver.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

using vtest::Slurp;

const std::string kLine = "S   12.5 g\r\n";

int CountLineEnds(const std::string& text)
{
    int count = 0;
    for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2))
        ++count;
    return count;
}

class CaptureBench : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_pty.Ok()) << m_pty.Error();
        m_dir = fs::temp_directory_path()
            / ("vantrix-bench-" + std::to_string(::getpid()) + "-"
                + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // Runs capture with args; the pty's master sends `lines` rounds of kLine once the capture holds the
    // line, then goes away (exit 5 follows from the lost line).
    struct Run {
        int code = -1;
        std::string out;
        std::string err;
    };
    Run Capture(std::vector<std::string> args, int lines = 2)
    {
        args.insert(args.begin(), "capture");
        vtest::CliProcess cli(VANTRIX_CLI_PATH, args, m_dir.string());
        Run run;
        if (!cli.Ok())
            return run;
        // Lines sent before the capture opens the line wait in the pty (the fixture holds its slave).
        for (int i = 0; i < lines; ++i)
            m_pty.WriteMaster(kLine);
        if (lines > 0) {
            // The line goes once the capture has shown every line sent (each ends with CR LF).
            const auto deadline = std::chrono::steady_clock::now() + vtest::kSlowdown * 20s;
            while (CountLineEnds(cli.Out()) < lines && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(20ms);
            m_pty.CloseMaster();
        }
        run.code = cli.WaitOrKill(vtest::kSlowdown * 30s);
        run.out = cli.Out();
        run.err = cli.Err();
        return run;
    }

    std::string Balance(bool worksheet)
    {
        const std::string path = (m_dir / (worksheet ? "Balance.tbb" : "NoSheet.tbb")).string();
        EXPECT_TRUE(vtest::WriteBalanceDriver(
            path, m_pty.SlavePath(), [&](vtest::InstrumentRecords& r) { r.driver.m_bExcel = worksheet; }));
        return path;
    }

    vtest::PtyPair m_pty;
    fs::path m_dir;
};

// A device without a driver, as tio and picocom take one: a new driver's settings (plain mode, 9600
// 8N1, no flow control); the window's text and its worksheet rows are the raw lines.
TEST_F(CaptureBench, ADeviceWithoutADriver)
{
    const fs::path csv = m_dir / "cells.csv";
    const Run run = Capture({ "--port", m_pty.SlavePath(), "--cells", csv.string() });
    EXPECT_EQ(run.code, 5) << run.err; // the line went away at the end
    // Plain mode shows a received CR as CR LF, and the LF that follows it on its own.
    EXPECT_EQ(run.out, "S   12.5 g\r\n\nS   12.5 g\r\n\n");
    EXPECT_EQ(Slurp(csv), "S   12.5 g\r\nS   12.5 g\r\n");
    EXPECT_NE(run.err.find("Total Bytes: 24\n"), std::string::npos) << run.err;
}

// A driver whose worksheet is off: --cells and --xlsx turn it on for this run, as --baud sets the speed,
// and say so once (the files used to be made empty, with exit 0).
TEST_F(CaptureBench, CellsAskedForTurnTheWorksheetOnForTheRun)
{
    const fs::path csv = m_dir / "cells.csv";
    const fs::path xlsx = m_dir / "cells.xlsx";
    const std::string driver = Balance(false);
    const std::string before = Slurp(driver);
    const Run run = Capture({ driver, "--cells", csv.string(), "--xlsx", xlsx.string() });
    EXPECT_EQ(run.code, 5) << run.err;
    EXPECT_EQ(Slurp(csv), "12.5,g\r\n12.5,g\r\n");
    EXPECT_GT(fs::file_size(xlsx), 0u);
    const std::string said
        = "capture: the driver's worksheet is off (Use Excel OLE Automation); --cells and --xlsx turn it on "
          "for this run\n";
    EXPECT_EQ(run.err.find(said), 0u) << run.err;
    EXPECT_EQ(run.err.find("worksheet"), run.err.rfind("worksheet")) << run.err;
    EXPECT_EQ(Slurp(driver), before); // for this run only
}

// Output files that exist, or whose folder does not: refused before the port opens and before anything
// is written, with the option that would allow it; the raw log is a log and goes on being appended to.
TEST_F(CaptureBench, OutputFilesAreNeverReplacedOrMadeUnasked)
{
    const std::string driver = Balance(true);
    const fs::path csv = m_dir / "old.csv";
    const fs::path xlsx = m_dir / "old.xlsx";
    std::ofstream(csv) << "old\r\n";
    std::ofstream(xlsx) << "old";
    const fs::path missing = m_dir / "missing";
    const std::string nowhere = "/vantrix-no-such-folder-" + std::to_string(::getpid());
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string err; // all of standard error
    };
    const Case cases[] = {
        { { "--cells", csv.string() }, 1,
            "capture: --cells " + csv.string()
                + " exists already; give --overwrite to replace it, or --append to add the new rows to "
                  "it\n" },
        { { "--xlsx", xlsx.string() }, 1,
            "capture: --xlsx " + xlsx.string() + " exists already; give --overwrite to replace it\n" },
        { { "--xlsx", xlsx.string(), "--append" }, 1,
            "capture: --xlsx " + xlsx.string()
                + " exists already; give --overwrite to replace it (--append adds rows to a CSV file "
                  "only)\n" },
        { { "--cells", csv.string(), "--overwrite", "--append" }, 1,
            "capture: give --overwrite or --append, not both\n" },
        { { "--cells", (missing / "c.csv").string() }, 3,
            "capture: --cells " + (missing / "c.csv").string() + ": the folder " + missing.string()
                + " does not exist; make it first\n" },
        { { "--xlsx", (missing / "c.xlsx").string(), "--overwrite" }, 3,
            "capture: --xlsx " + (missing / "c.xlsx").string() + ": the folder " + missing.string()
                + " does not exist; make it first\n" },
        { { "--raw", nowhere + "/raw.log" }, 3,
            "capture: --raw " + nowhere + "/raw.log: the folder " + nowhere
                + " does not exist; make it first\n" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), driver);
        const Run run = Capture(args, 0);
        EXPECT_EQ(run.code, c.code);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(Slurp(csv), "old\r\n");
        EXPECT_EQ(Slurp(xlsx), "old");
        EXPECT_FALSE(fs::exists(missing));
        EXPECT_FALSE(fs::exists(nowhere));
    }

    // Asked for: --append adds the rows after the file's own, --overwrite replaces it.
    Run run = Capture({ driver, "--cells", csv.string(), "--append" }, 1);
    EXPECT_EQ(run.code, 5) << run.err;
    EXPECT_EQ(Slurp(csv), "old\r\n12.5,g\r\n");
}

TEST_F(CaptureBench, OverwriteReplacesTheFile)
{
    const fs::path csv = m_dir / "old.csv";
    std::ofstream(csv) << "old\r\nolder\r\n";
    const Run run = Capture({ Balance(true), "--cells", csv.string(), "--overwrite" }, 1);
    EXPECT_EQ(run.code, 5) << run.err;
    EXPECT_EQ(Slurp(csv), "12.5,g\r\n");
}

// `capture | head -1`: a reader that goes away ends the capture as a stop does, with its files whole
// and exit 0 (it used to exit 3 without a word).
TEST_F(CaptureBench, AReaderThatGoesAwayEndsTheCaptureAsAStop)
{
    const fs::path csv = m_dir / "cells.csv";
    const fs::path err = m_dir / "err.txt";
    int out[2];
    ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
    std::vector<std::string> args
        = { VANTRIX_CLI_PATH, "capture", Balance(true), "--cells", csv.string(), "--idle-exit", "30000" };
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, args[0].c_str(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);

    // The first line, as head -1 reads it; then the reader goes, and the instrument goes on sending.
    std::string first;
    ASSERT_TRUE(m_pty.WriteMaster(kLine));
    char c = 0;
    while (first.find('\n') == std::string::npos && ::read(out[0], &c, 1) == 1)
        first += c;
    ::close(out[0]);
    EXPECT_EQ(first, "12.5\tg\r\n");
    std::optional<int> code;
    for (int i = 0; i < 200 && !code; ++i) {
        m_pty.WriteMaster(kLine);
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid)
            code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        else
            std::this_thread::sleep_for(vtest::kSlowdown * 50ms);
    }
    if (!code) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    ASSERT_TRUE(code) << "the capture went on without its reader";
    EXPECT_EQ(*code, 0);
    const std::string said = Slurp(err);
    EXPECT_EQ(said.rfind("Total Bytes: ", 0), 0u) << said;
    // Every row that was shown is in the file, and the file ends with a whole row.
    const std::string rows = Slurp(csv);
    ASSERT_GE(rows.size(), 8u);
    EXPECT_EQ(rows.substr(0, 8), "12.5,g\r\n");
    EXPECT_EQ(rows.size() % 8, 0u) << rows;
}

} // namespace
