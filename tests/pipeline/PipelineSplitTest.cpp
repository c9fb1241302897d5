// One capture fed whole, byte by byte and split in two at every offset: the window's text, the cells,
// the command-file answers and the counts must not depend on where the passes begin and end. Swept in
// plain and registered mode, each with the debug record on (every byte one at a time) and off (the fast
// path that takes runs of ordinary bytes together).
#include "records/DriverFiles.h"
#include "tests/pipeline/PipelineHarness.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <tuple>
#include <unistd.h>

using namespace std::string_literals;
using ptest::Cell;
using ptest::Window;

namespace {

// What a balance sends: weighings (S), readings not yet settled (D), a line no input string selects, stray
// zero bytes, a byte above 127, and a TAB that splits a line into two cells.
const CString kCapture = "S     12.50 g\r\n"
                         "D      0.20 g\r\n"
                         "X  unknown\r\n"
                         "S  \0  1.5\tg\r\n"s
                         "S    100.00 \xB0\r\n"
                         "\0\r\n"s
                         "S      7.25 g\r\n";

struct Result {
    CString text;
    std::vector<Cell> cells;
    std::vector<DWORD> rows;
    std::vector<CString> sent;
    DWORD totalBytes;
    std::vector<DWORD> debug;
};

// Registered mode, and the debug record.
using SplitMode = std::tuple<bool, bool>;

class PipelineSplit : public ::testing::TestWithParam<SplitMode> {
protected:
    void SetUp() override
    {
        m_commandPath = ::testing::TempDir() + "split-commands-" + std::to_string(::getpid()) + ".txt";
        std::ofstream(m_commandPath) << "MEAS?\nSTATUS?\nSTOP\n";
    }
    void TearDown() override { std::filesystem::remove(m_commandPath); }

    // Runs the capture through a fresh window with the Balance driver, one pass per block; with
    // `perNotification` every block comes with a notification of its own.
    Result Run(const std::vector<CString>& blocks, bool perNotification) const
    {
        Window w;
        CCommParameter comm;
        CFunctionKeysParameter keys;
        const DriverFileResult read
            = ReadInstrumentDriver(std::string(VANTRIX_DEMO_DRIVERS_DIR) + "/Balance.tbb", w.m_driver, comm,
                w.m_terminal, keys, w.m_script);
        EXPECT_TRUE(read) << read.message;
        w.m_script.m_bRegisteredInputStrings = Registered() ? 1 : 0;
        w.m_pipeline.m_bDebugConnection = Debug() ? TRUE : FALSE;
        w.m_commandFile.Open(m_commandPath);
        if (perNotification) {
            for (const CString& block : blocks)
                w.Notify({ block });
        } else {
            w.Notify(blocks);
        }
        return { w.m_rec.Joined(), w.m_rec.m_cells, w.m_rec.m_endedRows, w.m_rec.m_sent,
            w.m_pipeline.m_nTotalBytes, w.m_pipeline.m_arrDebug };
    }

    static void ExpectSame(const Result& got, const Result& want, const std::string& how)
    {
        EXPECT_EQ(got.text, want.text) << how;
        EXPECT_EQ(got.cells, want.cells) << how;
        EXPECT_EQ(got.rows, want.rows) << how;
        EXPECT_EQ(got.sent, want.sent) << how;
        EXPECT_EQ(got.totalBytes, want.totalBytes) << how;
        EXPECT_EQ(got.debug, want.debug) << how;
    }

    static bool Registered() { return std::get<0>(GetParam()); }
    static bool Debug() { return std::get<1>(GetParam()); }

    std::string m_commandPath;
};

TEST_P(PipelineSplit, OutputDoesNotDependOnPassBoundaries)
{
    const Result whole = Run({ kCapture }, false);
    EXPECT_EQ(whole.totalBytes, kCapture.size() - 2);
    EXPECT_EQ(whole.debug.size(), Debug() ? kCapture.size() - 2 : 0u);
    ASSERT_FALSE(whole.text.empty());

    std::vector<CString> bytes;
    for (char c : kCapture)
        bytes.emplace_back(1, c);
    ExpectSame(Run(bytes, false), whole, "byte by byte, one notification");
    ExpectSame(Run(bytes, true), whole, "byte by byte, a notification each");

    for (std::size_t i = 1; i < kCapture.size(); ++i) {
        const std::vector<CString> two { kCapture.substr(0, i), kCapture.substr(i) };
        ExpectSame(Run(two, false), whole, "split at " + std::to_string(i));
        ExpectSame(Run(two, true), whole, "split at " + std::to_string(i) + ", two notifications");
    }
}

TEST_P(PipelineSplit, TheBalanceDriverRewritesTheCapture)
{
    const Result whole = Run({ kCapture }, false);
    if (Registered()) {
        // ChangeSpaces(<HT>) and InsertCharacter(0, ~) of the Balance script; X lines are dropped.
        EXPECT_EQ(whole.text, "12.50\tg\r\n~0.20 g\r\n1.5\tg\r\n100.00\t\xB0\r\n7.25\tg\r\n");
        EXPECT_EQ(whole.cells,
            (std::vector<Cell> { { 1, 1, "12.50" }, { 1, 2, "g" }, { 2, 1, "~0.20 g" }, { 3, 1, "1.5" },
                { 3, 2, "g" }, { 4, 1, "100.00" }, { 4, 2, "\xB0" }, { 5, 1, "7.25" }, { 5, 2, "g" } }));
    } else {
        ASSERT_EQ(whole.cells.size(), 8u);
        EXPECT_EQ(whole.cells[2], (Cell { 3, 1, "X  unknown" }));
    }
    // Every line end answers with the next command line, then with bare line ends.
    ASSERT_GE(whole.sent.size(), 3u);
    EXPECT_EQ(whole.sent[0], "MEAS?\r");
    EXPECT_EQ(whole.sent[1], "STATUS?\r");
    EXPECT_EQ(whole.sent[2], "STOP\r");
}

INSTANTIATE_TEST_SUITE_P(Modes, PipelineSplit, ::testing::Combine(::testing::Bool(), ::testing::Bool()),
    [](const ::testing::TestParamInfo<SplitMode>& param) {
        return std::string(std::get<0>(param.param) ? "Registered" : "Plain")
            + (std::get<1>(param.param) ? "WithDebugRecord" : "WithoutDebugRecord");
    });

} // namespace
