// vantrix-cli capture end to end: the simulator plays a balance on a real pty, the capture runs the
// Balance driver on it, and its standard output and worksheet files are compared with expected files
// and with each other.
#include "tests/sheet/XlsxParts.h"
#include "tests/support/CliProcess.h"
#include "tests/support/FileText.h"
#include "tests/support/PtyPair.h"
#include "tests/support/SimulatorProcess.h"
#include "tests/support/Slowdown.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

using vtest::Slurp;

// The rows of a CSV file without quoted fields, each split at its commas.
std::vector<std::vector<std::string>> CsvRows(const std::string& csv)
{
    std::vector<std::vector<std::string>> rows;
    for (std::size_t at = 0; at < csv.size();) {
        const std::size_t end = csv.find("\r\n", at);
        if (end == std::string::npos)
            break; // a row not written to its end
        std::vector<std::string>& row = rows.emplace_back();
        for (std::size_t field = at;;) {
            const std::size_t comma = std::min(csv.find(',', field), end);
            row.push_back(csv.substr(field, comma - field));
            if (comma == end)
                break;
            field = comma + 1;
        }
        at = end + 2;
    }
    return rows;
}

// What an .xlsx sheet must hold for these CSV rows: cells by reference, numbers as numbers.
std::map<std::string, vtest::XmlCell> XlsxCellsOf(const std::vector<std::vector<std::string>>& rows)
{
    std::map<std::string, vtest::XmlCell> cells;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            const std::string& text = rows[r][c];
            const bool number = text.find_first_not_of("0123456789.-") == std::string::npos;
            cells[std::string(1, static_cast<char>('A' + c)) + std::to_string(r + 1)]
                = { number ? "" : "inlineStr", text };
        }
    }
    return cells;
}

// `vantrix-cli capture ...` as a child whose standard output and error go to files; the driver
// directory is `driverDir`, or none of the test's environment.
class CaptureProcess {
public:
    CaptureProcess(const fs::path& dir, std::vector<std::string> args, const std::string& driverDir = {},
        std::vector<std::string> env = {})
        : m_cli(VANTRIX_CLI_PATH, WithVerb(std::move(args)), dir.string(),
            WithDriverDir(std::move(env), driverDir))
    {
    }

    // The exit status once the child ended within timeout (-1 when a signal ended it).
    std::optional<int> Wait(std::chrono::milliseconds timeout = 60s) { return m_cli.Wait(timeout); }
    void Signal(int signal) const { m_cli.Signal(signal); }
    std::string Out() const { return m_cli.Out(); }
    std::string Err() const { return m_cli.Err(); }

private:
    static std::vector<std::string> WithVerb(std::vector<std::string> args)
    {
        args.insert(args.begin(), "capture");
        return args;
    }
    static std::vector<std::string> WithDriverDir(std::vector<std::string> env, const std::string& driverDir)
    {
        env.push_back(
            driverDir.empty() ? std::string("VANTRIX_DRIVER_DIR") : "VANTRIX_DRIVER_DIR=" + driverDir);
        return env;
    }

    vtest::CliProcess m_cli;
};

class CaptureEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path()
            / ("vantrix-capture-" + std::to_string(::getpid()) + "-"
                + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    static std::string Balance() { return std::string(VANTRIX_DEMO_DRIVERS_DIR) + "/Balance.tbb"; }
    static std::string Expected(const char* name) { return Slurp(fs::path(PIPELINE_EXPECTED_DIR) / name); }

    fs::path m_dir;
};

TEST_F(CaptureEndToEnd, BalanceRoundsGiveTheRewrittenLinesAndTheirRows)
{
    vtest::SimulatorProcess sim(VANTRIX_CLI_PATH,
        { "--send", "S<SPC><SPC><SPC>12.5<SPC>g<CR><LF>", "--send", "D<SPC><SPC><SPC>0.20<SPC>g<CR><LF>",
            "--interval", "50", "--repeat", "3", "--linger", "300" });
    ASSERT_TRUE(sim.Ok());
    const fs::path csv = m_dir / "cells.csv";
    const fs::path xlsx = m_dir / "cells.xlsx";
    CaptureProcess capture(m_dir,
        { Balance(), "--port", sim.SlavePath(), "--cells", csv.string(), "--xlsx", xlsx.string(),
            "--idle-exit", "20000" });
    // The simulator ends after its rounds; the capture sees the line go and stops, the connection lost.
    ASSERT_EQ(capture.Wait(), 5) << capture.Err();
    EXPECT_EQ(capture.Out(), Expected("balance-rounds.out"));
    EXPECT_EQ(Slurp(csv), Expected("balance-rounds.csv"));
    // The lost line ends the capture and the workbook is saved all the same.
    EXPECT_EQ(vtest::SheetCells(vtest::ReadZipPart(xlsx.string(), "xl/worksheets/sheet1.xml")),
        XlsxCellsOf(CsvRows(Expected("balance-rounds.csv"))));
    EXPECT_NE(capture.Err().find("Total Bytes: 72\n"), std::string::npos) << capture.Err();
}

// The worksheet in both files at once, the capture stopped by SIGINT while the balance still sends:
// the CSV file holds rows while the capture runs, and at the end both files hold every row shown.
TEST_F(CaptureEndToEnd, CsvAndXlsxTogetherHoldEveryRowWhenSigintStopsTheCapture)
{
    vtest::SimulatorProcess sim(VANTRIX_CLI_PATH,
        { "--send", "S<SPC><SPC><SPC>12.5<SPC>g<CR><LF>", "--send", "D<SPC><SPC><SPC>0.20<SPC>g<CR><LF>",
            "--send", "S<SPC><SPC>-3.75<SPC>g<CR><LF>", "--interval", "20", "--repeat", "0" });
    ASSERT_TRUE(sim.Ok());
    const fs::path csv = m_dir / "cells.csv";
    const fs::path xlsx = m_dir / "cells.xlsx";
    CaptureProcess capture(
        m_dir, { Balance(), "--port", sim.SlavePath(), "--cells", csv.string(), "--xlsx", xlsx.string() });
    const auto deadline = std::chrono::steady_clock::now() + vtest::kSlowdown * 30s;
    while (CsvRows(Slurp(csv)).size() < 6 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    ASSERT_GE(CsvRows(Slurp(csv)).size(), 6u) << capture.Err();
    EXPECT_FALSE(fs::exists(xlsx));
    capture.Signal(SIGINT);
    ASSERT_EQ(capture.Wait(), 0) << capture.Err();

    // One row per line shown, the rounds in order.
    const std::string out = capture.Out();
    const auto rows = CsvRows(Slurp(csv));
    EXPECT_EQ(static_cast<std::size_t>(std::count(out.begin(), out.end(), '\n')), rows.size());
    const std::vector<std::vector<std::string>> round { { "12.5", "g" }, { "~0.20 g" }, { "-3.75", "g" } };
    for (std::size_t r = 0; r < rows.size(); ++r)
        ASSERT_EQ(rows[r], round[r % 3]) << "row " << r + 1;
    EXPECT_EQ(
        vtest::SheetCells(vtest::ReadZipPart(xlsx.string(), "xl/worksheets/sheet1.xml")), XlsxCellsOf(rows));
}

TEST_F(CaptureEndToEnd, AnXlsxFileThatCannotBeWrittenExitsWithThree)
{
    // A folder that is not there is known before the port opens.
    {
        CaptureProcess capture(m_dir,
            { Balance(), "--port", (m_dir / "no-such-device").string(), "--xlsx",
                (m_dir / "missing" / "cells.xlsx").string() });
        EXPECT_EQ(capture.Wait(), 3);
        EXPECT_NE(capture.Err().find("missing/cells.xlsx"), std::string::npos) << capture.Err();
    }
    // A folder that goes away during the capture is known at the end; the CSV file is complete.
    vtest::SimulatorProcess sim(VANTRIX_CLI_PATH,
        { "--send", "S<SPC><SPC><SPC>12.5<SPC>g<CR><LF>", "--interval", "20", "--repeat", "0" });
    ASSERT_TRUE(sim.Ok());
    const fs::path csv = m_dir / "cells.csv";
    const fs::path gone = m_dir / "gone";
    fs::create_directories(gone);
    CaptureProcess capture(m_dir,
        { Balance(), "--port", sim.SlavePath(), "--cells", csv.string(), "--xlsx",
            (gone / "cells.xlsx").string() });
    const auto deadline = std::chrono::steady_clock::now() + vtest::kSlowdown * 30s;
    while (CsvRows(Slurp(csv)).size() < 3 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    fs::remove_all(gone);
    capture.Signal(SIGTERM);
    ASSERT_EQ(capture.Wait(), 3) << capture.Err();
    EXPECT_NE(capture.Err().find("gone/cells.xlsx"), std::string::npos) << capture.Err();
    const std::string out = capture.Out();
    const auto rows = CsvRows(Slurp(csv));
    EXPECT_GE(rows.size(), 3u);
    EXPECT_EQ(static_cast<std::size_t>(std::count(out.begin(), out.end(), '\n')), rows.size());
    EXPECT_EQ(Slurp(csv).size(), rows.size() * std::string("12.5,g\r\n").size());
}

// Timestamps and the raw log, as the window has them: each line stamped with the seconds since the
// connect, the raw file holding every byte the simulator sent (the dropped line and the zero too).
TEST_F(CaptureEndToEnd, TimestampsAndTheRawLogOfEveryByte)
{
    vtest::SimulatorProcess sim(VANTRIX_CLI_PATH,
        { "--send", "S<SPC><SPC>1.5<SPC>g<CR><LF>X<NUL><CR><LF>", "--interval", "50", "--repeat", "2",
            "--linger", "300" });
    ASSERT_TRUE(sim.Ok());
    const fs::path raw = m_dir / "logs" / "raw-YYYYMMDD.log";
    fs::create_directories(raw.parent_path());
    CaptureProcess capture(m_dir,
        { Balance(), "--port", sim.SlavePath(), "--timestamps", "elapsed", "--raw", raw.string(),
            "--idle-exit", "20000" });
    ASSERT_EQ(capture.Wait(), 5) << capture.Err(); // the simulator ended: the connection was lost
    const std::string out = capture.Out();
    // "S.SSS 1.5<TAB>g<CR><LF>" twice: the stamp, a space, then the line as without timestamps.
    std::size_t lines = 0;
    for (std::size_t at = 0; at < out.size(); ++lines) {
        const std::size_t space = out.find(' ', at);
        ASSERT_NE(space, std::string::npos) << out;
        const std::string stamp = out.substr(at, space - at);
        EXPECT_EQ(stamp.find_first_not_of("0123456789."), std::string::npos) << out;
        EXPECT_EQ(stamp.size() - stamp.find('.'), 4u) << out;
        EXPECT_EQ(out.substr(space + 1, 7), "1.5\tg\r\n") << out;
        at = space + 8;
    }
    EXPECT_EQ(lines, 2u);
    std::vector<fs::path> logs;
    for (const auto& entry : fs::directory_iterator(m_dir / "logs"))
        logs.push_back(entry.path());
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0].filename().string().size(), std::string("raw-20250131.log").size());
    const std::string round("S  1.5 g\r\nX\0\r\n", 14);
    EXPECT_EQ(Slurp(logs[0]), round + round);
}

TEST_F(CaptureEndToEnd, IdleTimeCountsFromTheLastReceivedByte)
{
    // Twenty rounds 250 ms apart take twice the idle limit, but no gap between them comes near it.
    vtest::SimulatorProcess sim(VANTRIX_CLI_PATH,
        { "--send", "S<SPC>1<CR><LF>", "--interval", "250", "--repeat", "20", "--linger", "60000" });
    ASSERT_TRUE(sim.Ok());
    CaptureProcess capture(m_dir, { Balance(), "--port", sim.SlavePath(), "--idle-exit", "2500" });
    ASSERT_EQ(capture.Wait(), 0) << capture.Err();
    std::string expected;
    for (int i = 0; i < 20; ++i)
        expected += "1\r\n";
    EXPECT_EQ(capture.Out(), expected);
    EXPECT_NE(capture.Err().find("Total Bytes: 100\n"), std::string::npos) << capture.Err();
}

// Strings that select no input string are counted at the end, named by the script trace and kept as
// received; so is the string still waiting for its end character when the capture ends.
TEST_F(CaptureEndToEnd, UnmatchedStringsAreCountedNamedAndKept)
{
    vtest::SimulatorProcess sim(VANTRIX_CLI_PATH,
        { "--send", "S<SPC>1.5<SPC>g<CR><LF>X<SPC>junk<CR><LF><STX>?<CR><LF>S<SPC>2", "--repeat", "1",
            "--linger", "60000" });
    ASSERT_TRUE(sim.Ok());
    const fs::path unmatched = m_dir / "unmatched.bin";
    CaptureProcess capture(m_dir,
        { Balance(), "--port", sim.SlavePath(), "--unmatched", unmatched.string(), "--idle-exit", "1500" },
        {}, { "VANTRIX_DEBUG=script" });
    ASSERT_EQ(capture.Wait(), 0) << capture.Err();
    EXPECT_EQ(capture.Out(), "1.5\tg\r\n");
    EXPECT_EQ(Slurp(unmatched), "X junk\r\n\x02?\r\nS 2");
    const std::string err = capture.Err();
    for (const char* said : { "\n2 strings matched no input string\n",
             "script] received string matched no input string: X junk<CR><LF>\n",
             "script] received string matched no input string: <STX>?<CR><LF>\n",
             "capture: the last string had not got its end character <LF> when the capture ended" })
        EXPECT_NE(err.find(said), std::string::npos) << said << " in\n" << err;

    // A file that cannot be made ends the capture before it connects.
    CaptureProcess refused(
        m_dir, { Balance(), "--port", sim.SlavePath(), "--unmatched", "/nonexistent/u.bin" });
    EXPECT_EQ(refused.Wait(), 3);
    EXPECT_NE(refused.Err().find("/nonexistent/u.bin"), std::string::npos) << refused.Err();
}

TEST_F(CaptureEndToEnd, SendCarriesOutACommandAndTheAnswerIsShown)
{
    const fs::path record = m_dir / "received.bin";
    vtest::SimulatorProcess sim(VANTRIX_CLI_PATH,
        { "--answer", "P<CR>=S<SPC><SPC>100.00<SPC>g<CR><LF>", "--record", record.string() });
    ASSERT_TRUE(sim.Ok());
    CaptureProcess capture(m_dir,
        { Balance(), "--port", sim.SlavePath(), "--send", "Z<NUL>1", "--send", "P<CR>", "--idle-exit",
            "3000" });
    ASSERT_EQ(capture.Wait(), 0) << capture.Err();
    EXPECT_EQ(capture.Out(), "100.00\tg\r\n");
    sim.Signal(SIGTERM);
    sim.Wait(5s);
    // Commands go out in order, a <NUL> as a zero byte.
    EXPECT_EQ(Slurp(record),
        std::string("Z\0"
                    "1P\r",
            5));
}

TEST_F(CaptureEndToEnd, ACommandFileAnswersEveryLineInOrder)
{
    std::ofstream(m_dir / "commands.txt") << "D200\nMEAS?\nSTATUS?\n";
    const fs::path record = m_dir / "received.bin";
    vtest::SimulatorProcess sim(VANTRIX_CLI_PATH,
        { "--send", "S<SPC>0<CR><LF>", "--repeat", "1", "--linger", "60000", "--answer",
            "MEAS?<CR>=S<SPC>1<CR><LF>", "--answer", "STATUS?<CR>=S<SPC>2<CR><LF>", "--record",
            record.string() });
    ASSERT_TRUE(sim.Ok());
    CaptureProcess capture(m_dir,
        { Balance(), "--port", sim.SlavePath(), "--send", "^$Ecommands.txt^$E", "--idle-exit", "3000" },
        m_dir.string());
    ASSERT_EQ(capture.Wait(), 0) << capture.Err();
    // The first line waits out the delay and asks for MEAS?, its answer for STATUS?, the last one
    // finds the end of the file and sends the line end alone.
    EXPECT_EQ(capture.Out(), "0\r\n1\r\n2\r\n");
    EXPECT_EQ(Slurp(record), "MEAS?\rSTATUS?\r\r");
}

TEST_F(CaptureEndToEnd, AFloodArrivesWholeAndCounted)
{
    // Balance lines as fast as the pty takes them, with a zero byte in every tenth line.
    std::string flood;
    std::string expected;
    for (int i = 0; flood.size() < (2u << 20); ++i) {
        const std::string weight = std::to_string(i % 1000) + "." + std::to_string(1000 + i % 997).substr(1);
        flood += "S   " + weight + (i % 10 == 0 ? std::string(1, '\0') : "") + " g\r\n";
        expected += weight + "\tg\r\n";
    }
    const std::size_t zeros = std::count(flood.begin(), flood.end(), '\0');
    vtest::PtyPair pty;
    ASSERT_TRUE(pty.Ok()) << pty.Error();
    CaptureProcess capture(m_dir, { Balance(), "--port", pty.SlavePath(), "--idle-exit", "30000" });
    ASSERT_TRUE(pty.WriteMaster(flood, 60s));
    // Let the capture read the tail before the line goes away.
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (capture.Out().size() < expected.size() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    pty.CloseMaster();
    ASSERT_EQ(capture.Wait(120s), 5) << capture.Err(); // the line went away

    EXPECT_NE(
        capture.Err().find("Total Bytes: " + std::to_string(flood.size() - zeros) + "\n"), std::string::npos)
        << capture.Err();
    EXPECT_TRUE(capture.Out() == expected) << capture.Out().size() << " of " << expected.size() << " bytes";
}

TEST_F(CaptureEndToEnd, SigtermEndsTheCaptureWithTheCount)
{
    vtest::SimulatorProcess sim(
        VANTRIX_CLI_PATH, { "--send", "S<SPC>1<CR><LF>", "--interval", "50", "--repeat", "0" });
    ASSERT_TRUE(sim.Ok());
    CaptureProcess capture(m_dir, { Balance(), "--port", sim.SlavePath() });
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (capture.Out().size() < 9 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    capture.Signal(SIGTERM);
    ASSERT_EQ(capture.Wait(), 0) << capture.Err();
    EXPECT_EQ(capture.Out().substr(0, 9), "1\r\n1\r\n1\r\n");
    EXPECT_NE(capture.Err().find("Total Bytes: "), std::string::npos);
}

TEST_F(CaptureEndToEnd, AnInstrumentThatNeverPausesStillEndsTheCapture)
{
    // The simulator floods for far longer than the test runs; the time limit and SIGTERM must both end
    // the capture all the same, with what it handled counted.
    for (const bool bySignal : { false, true }) {
        SCOPED_TRACE(bySignal ? "SIGTERM" : "--seconds");
        vtest::SimulatorProcess sim(VANTRIX_CLI_PATH, { "--flood", "1000000000000" });
        ASSERT_TRUE(sim.Ok());
        std::vector<std::string> args { Balance(), "--port", sim.SlavePath() };
        if (!bySignal) {
            args.push_back("--seconds");
            args.push_back("1");
        }
        CaptureProcess capture(m_dir, args);
        if (bySignal) {
            const auto deadline = std::chrono::steady_clock::now() + 30s;
            while (capture.Out().size() < (1u << 20) && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(20ms);
            capture.Signal(SIGTERM);
        }
        // At the stop the capture still shows what the engine had queued, up to 16 MiB.
        ASSERT_EQ(capture.Wait(vtest::kSlowdown * 60s), 0) << capture.Err();
        EXPECT_NE(capture.Err().find("Total Bytes: "), std::string::npos) << capture.Err();
        EXPECT_FALSE(capture.Out().empty());
    }
}

TEST_F(CaptureEndToEnd, BytesThatCouldNotBeSentAreReported)
{
    // Nobody reads the other end: the line takes a buffer's worth of the command and no more.
    vtest::PtyPair pty;
    ASSERT_TRUE(pty.Ok()) << pty.Error();
    CaptureProcess capture(m_dir,
        { Balance(), "--port", pty.SlavePath(), "--send", std::string(120000, 'x'), "--seconds", "1" });
    ASSERT_EQ(capture.Wait(), 0) << capture.Err();
    EXPECT_NE(capture.Err().find("bytes could not be sent"), std::string::npos) << capture.Err();
}

// The device goes away while a "^$F" file goes out: the capture says so, tells how much of the file
// was not sent, and exits 5.
TEST_F(CaptureEndToEnd, ALostDeviceCutsTheFileShortAndExitsWithFive)
{
    vtest::PtyPair pty;
    ASSERT_TRUE(pty.Ok()) << pty.Error();
    const std::string file = (m_dir / "big.bin").string();
    const std::size_t length = 1 << 20;
    std::ofstream(file, std::ios::binary) << std::string(length, 'x');
    CaptureProcess capture(m_dir, { Balance(), "--port", pty.SlavePath(), "--send", "^$F" + file + "^$F" });
    ASSERT_EQ(pty.ReadMaster(65536, 10s).size(), 65536u);
    pty.CloseMaster();
    ASSERT_EQ(capture.Wait(), 5) << capture.Err();
    const std::string err = capture.Err();
    EXPECT_NE(err.find("was lost"), std::string::npos) << err;
    const std::string said = "the file " + file + " was cut short: ";
    const auto at = err.find(said);
    ASSERT_NE(at, std::string::npos) << err;
    const std::uint64_t notSent = std::strtoull(err.c_str() + at + said.size(), nullptr, 10);
    EXPECT_GE(notSent, length - 2 * 65536) << err;
    EXPECT_NE(err.find(" of " + std::to_string(length) + " bytes were not sent"), std::string::npos) << err;
}

TEST_F(CaptureEndToEnd, APortThatDoesNotOpenExitsWithTwoAndSaysWhy)
{
    CaptureProcess capture(m_dir, { Balance(), "--port", (m_dir / "no-such-device").string() });
    EXPECT_EQ(capture.Wait(), 2);
    EXPECT_NE(capture.Err().find("no-such-device"), std::string::npos) << capture.Err();
    EXPECT_TRUE(capture.Out().empty());
}

TEST_F(CaptureEndToEnd, AMissingDriverExitsWithTwo)
{
    CaptureProcess capture(m_dir, { (m_dir / "missing.tbb").string(), "--seconds", "1" });
    EXPECT_EQ(capture.Wait(), 2);
    EXPECT_NE(capture.Err().find("missing.tbb"), std::string::npos) << capture.Err();
}

} // namespace
