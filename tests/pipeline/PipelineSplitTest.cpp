// One capture fed whole, byte by byte and split in two at every offset: the window's text, the cells,
// the command-file answers, the unmatched strings and the counts must not depend on where the passes
// begin and end. Swept in plain and registered mode, each with the debug record on (every byte one at a
// time) and off (the fast path that takes runs of ordinary bytes together), and with strings held
// without bound or cut at a few bytes.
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
// zero bytes, a byte above 127, a TAB that splits a line into two cells, control-code names as plain
// text (a name cut between two reads must show as one that is not), lines that the N sequence turns
// into output strings holding a code 0, and a string whose end never comes.
const CString kCapture = "S     12.50 g\r\n"
                         "D      0.20 g\r\n"
                         "X  unknown\r\n"
                         "S  \0  1.5\tg\r\n"s
                         "S    100.00 \xB0\r\n"
                         "\0\r\n"s
                         "S <SPC>B<LF>C<CR\r\n"
                         "N\nN.5\n"
                         "S      7.25 g\r\n"
                         "S 3";

struct Result {
    CString text;
    std::vector<Cell> cells;
    std::vector<DWORD> rows;
    std::vector<CString> sent;
    std::uint64_t totalBytes;
    std::vector<DWORD> debug;
    CString unmatched;
    std::uint64_t unmatchedCount;
};

// Registered mode, the debug record, and the bound of a held string (0: the pipeline's own).
using SplitMode = std::tuple<bool, bool, std::size_t>;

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
        // A line N<LF> becomes N, a code 0 and the rest of the line without its first character.
        w.m_script.m_arrInputStrings.push_back("N<LF>");
        w.m_script.m_arrSequences.push_back(
            std::make_shared<CStringArray>(CStringArray { "ChangeCharacter(1, <NUL>)" }));
        w.m_pipeline.m_bDebugConnection = Debug() ? TRUE : FALSE;
        if (Bound() != 0)
            w.m_pipeline.m_nMaxStringLength = Bound();
        w.m_commandFile.Open(m_commandPath);
        if (perNotification) {
            for (const CString& block : blocks)
                w.Notify({ block });
        } else {
            w.Notify(blocks);
        }
        // The string without its end is not lost when the capture ends.
        w.m_pipeline.ReleaseHeldString();
        return { w.m_rec.Joined(), w.m_rec.m_cells, w.m_rec.m_endedRows, w.m_rec.m_sent,
            w.m_pipeline.m_nTotalBytes, w.m_pipeline.m_arrDebug, w.m_rec.Unmatched(),
            w.m_pipeline.m_unmatched.Total() };
    }

    static void ExpectSame(const Result& got, const Result& want, const std::string& how)
    {
        EXPECT_EQ(got.text, want.text) << how;
        EXPECT_EQ(got.cells, want.cells) << how;
        EXPECT_EQ(got.rows, want.rows) << how;
        EXPECT_EQ(got.sent, want.sent) << how;
        EXPECT_EQ(got.totalBytes, want.totalBytes) << how;
        EXPECT_EQ(got.debug, want.debug) << how;
        EXPECT_EQ(got.unmatched, want.unmatched) << how;
        EXPECT_EQ(got.unmatchedCount, want.unmatchedCount) << how;
    }

    static bool Registered() { return std::get<0>(GetParam()); }
    static bool Debug() { return std::get<1>(GetParam()); }
    static std::size_t Bound() { return std::get<2>(GetParam()); }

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

// What the capture becomes, with strings held without a bound of their own.
class PipelineSplitContent : public PipelineSplit { };

TEST_P(PipelineSplitContent, TheBalanceDriverRewritesTheCapture)
{
    const Result whole = Run({ kCapture }, false);
    if (Registered()) {
        // ChangeSpaces(<HT>) and InsertCharacter(0, ~) of the Balance script; names in the data stay
        // as they came and the code 0 of the N lines is left out. The X line, the lone CR LF of the
        // zero byte's line (the CR of the line before ended it, so its LF begins it) and the unfinished
        // string go out unmatched.
        EXPECT_EQ(whole.text,
            "12.50\tg\r\n~0.20 g\r\n1.5\tg\r\n100.00\t\xB0\r\n<SPC>B<LF>C<CR\r\nNN5\n7.25\tg\r\n");
        EXPECT_EQ(whole.cells,
            (std::vector<Cell> { { 1, 1, "12.50" }, { 1, 2, "g" }, { 2, 1, "~0.20 g" }, { 3, 1, "1.5" },
                { 3, 2, "g" }, { 4, 1, "100.00" }, { 4, 2, "\xB0" }, { 5, 1, " B\nC<CR" }, { 6, 1, "7.25" },
                { 6, 2, "g" } }));
        EXPECT_EQ(whole.unmatched, "[X  unknown\r\n][\r\n][S 3]");
    } else {
        EXPECT_NE(whole.text.find("S <SPC>B<LF>C<CR\r\n\nN\nN.5\n"), CString::npos);
        ASSERT_EQ(whole.cells.size(), 9u);
        EXPECT_EQ(whole.cells[2], (Cell { 3, 1, "X  unknown" }));
        EXPECT_EQ(whole.unmatchedCount, 0u);
    }
    // Every line end answers with the next command line, then with bare line ends.
    ASSERT_GE(whole.sent.size(), 3u);
    EXPECT_EQ(whole.sent[0], "MEAS?\r");
    EXPECT_EQ(whole.sent[1], "STATUS?\r");
    EXPECT_EQ(whole.sent[2], "STOP\r");
}

std::string ModeName(const ::testing::TestParamInfo<SplitMode>& param)
{
    return std::string(std::get<0>(param.param) ? "Registered" : "Plain")
        + (std::get<1>(param.param) ? "WithDebugRecord" : "WithoutDebugRecord")
        + (std::get<2>(param.param) ? "StringsCutAt" + std::to_string(std::get<2>(param.param)) : "");
}

INSTANTIATE_TEST_SUITE_P(Modes, PipelineSplit,
    ::testing::Combine(
        ::testing::Bool(), ::testing::Bool(), ::testing::Values(std::size_t { 0 }, std::size_t { 6 })),
    ModeName);
INSTANTIATE_TEST_SUITE_P(Modes, PipelineSplitContent,
    ::testing::Combine(::testing::Bool(), ::testing::Bool(), ::testing::Values(std::size_t { 0 })), ModeName);

} // namespace
