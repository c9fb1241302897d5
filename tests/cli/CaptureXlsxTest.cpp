// vantrix-cli capture --xlsx end to end on a real pty: a full disk under the workbook's temporary files
// exits with 3 and says so while the CSV file is complete and the old workbook stays; a stop signal
// during the zip of a long capture stops it.
#include "tests/sheet/XlsxParts.h"
#include "tests/support/CliProcess.h"
#include "tests/support/FileText.h"
#include "tests/support/FullFileSystem.h"
#include "tests/support/PtyPair.h"
#include "tests/support/SimulatorProcess.h"
#include "tests/support/Slowdown.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

using vtest::Slurp;

class CaptureXlsx : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path()
            / ("vantrix-capture-xlsx-" + std::to_string(::getpid()) + "-"
                + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(m_dir);
        std::ofstream(m_dir / "cells.xlsx") << "the good workbook";
    }
    void TearDown() override { fs::remove_all(m_dir); }

    static std::vector<std::string> Capture(std::vector<std::string> args)
    {
        // The good workbook is there on purpose: --overwrite asks for it to be replaced, and a save that
        // fails must leave it whole.
        args.insert(args.begin(),
            { "capture", std::string(VANTRIX_DEMO_DRIVERS_DIR) + "/Balance.tbb", "--overwrite" });
        return args;
    }
    static std::size_t Lines(const std::string& text) { return std::count(text.begin(), text.end(), '\n'); }
    bool NoPartsLeft() const
    {
        return std::none_of(
            fs::directory_iterator(m_dir), fs::directory_iterator(), [](const fs::directory_entry& e) {
                return e.path().filename().string().find(".part-") != std::string::npos;
            });
    }

    fs::path m_dir;
};

TEST_F(CaptureXlsx, AFullDiskUnderTheTemporaryFilesExitsWithThreeAndKeepsTheOldWorkbook)
{
    vtest::FullFileSystem full;
    if (!full.Ok())
        GTEST_SKIP() << full.Why();
    ASSERT_TRUE(full.Fill());
    vtest::SimulatorProcess sim(VANTRIX_CLI_PATH,
        { "--send", "S<SPC><SPC><SPC>12.5<SPC>g<CR><LF>", "--interval", "20", "--repeat", "10", "--linger",
            "300" });
    ASSERT_TRUE(sim.Ok());
    const fs::path csv = m_dir / "cells.csv";
    const fs::path xlsx = m_dir / "cells.xlsx";
    vtest::CliProcess capture(VANTRIX_CLI_PATH,
        Capture({ "--port", sim.SlavePath(), "--cells", csv.string(), "--xlsx", xlsx.string() }),
        m_dir.string(), { "VANTRIX_DRIVER_DIR", "TMPDIR=" + full.Path() });
    // The line goes when the simulator is done (5), but a file that could not be written outranks that.
    ASSERT_EQ(capture.WaitOrKill(vtest::kSlowdown * 60s), 3) << capture.Err();
    const std::string err = capture.Err();
    EXPECT_NE(
        err.find("capture: cannot write " + xlsx.string() + ": No space left on device"), std::string::npos)
        << err;
    EXPECT_NE(err.find("capture: " + xlsx.string() + " was not saved\n"), std::string::npos) << err;
    EXPECT_EQ(Slurp(xlsx), "the good workbook");
    EXPECT_EQ(Slurp(csv), [] {
        std::string rows;
        for (int i = 0; i < 10; ++i)
            rows += "12.5,g\r\n";
        return rows;
    }());
    EXPECT_TRUE(NoPartsLeft());
}

// Two million weighings: a zip that takes long enough to be stopped. The first SIGINT ends the capture,
// the second, once the capture says that it is saving, stops the zip.
TEST_F(CaptureXlsx, ASecondStopSignalStopsTheZipAndTheCsvFileIsComplete)
{
    constexpr std::size_t kRows = 2000000;
    std::string flood;
    flood.reserve(kRows * 16);
    for (std::size_t i = 0; i < kRows; ++i)
        flood += "S " + std::to_string(i % 10000) + ".5 g\r\n";
    vtest::PtyPair pty;
    ASSERT_TRUE(pty.Ok()) << pty.Error();
    const fs::path csv = m_dir / "cells.csv";
    const fs::path xlsx = m_dir / "cells.xlsx";
    vtest::CliProcess capture(VANTRIX_CLI_PATH,
        Capture({ "--port", pty.SlavePath(), "--cells", csv.string(), "--xlsx", xlsx.string() }),
        m_dir.string(), { "VANTRIX_DRIVER_DIR" });
    ASSERT_TRUE(pty.WriteMaster(flood, vtest::kSlowdown * 120s));
    const auto deadline = std::chrono::steady_clock::now() + vtest::kSlowdown * 120s;
    while (Lines(capture.Out()) < kRows && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    ASSERT_EQ(Lines(capture.Out()), kRows) << capture.Err();
    capture.Signal(SIGINT);
    while (capture.Err().find("capture: saving") == std::string::npos
        && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(2ms);
    capture.Signal(SIGINT);
    ASSERT_EQ(capture.WaitOrKill(vtest::kSlowdown * 60s), 3) << capture.Err();
    const std::string err = capture.Err();
    EXPECT_NE(
        err.find("capture: Sheet1 is full at 1,048,576 rows: the rows go on in Sheet2\n"), std::string::npos)
        << err;
    EXPECT_NE(err.find("capture: saving " + xlsx.string() + " (2,000,000 rows)"), std::string::npos) << err;
    EXPECT_NE(err.find("capture: the save of " + xlsx.string() + " was stopped; it was not written ("
                  + csv.string() + " is complete)\n"),
        std::string::npos)
        << err;
    EXPECT_NE(err.find("Total Bytes: " + std::to_string(flood.size()) + "\n"), std::string::npos) << err;
    EXPECT_EQ(Lines(Slurp(csv)), kRows);
    EXPECT_EQ(Slurp(xlsx), "the good workbook");
    EXPECT_TRUE(NoPartsLeft());
}

} // namespace
