// The receive pipeline byte by byte: plain and registered mode, cells, counts and the error path, as a
// table of received blocks and what the window, the worksheet and the counters get.
#include "tests/pipeline/PipelineHarness.h"

#include <algorithm>
#include <cctype>
#include <gtest/gtest.h>
#include <ostream>
#include <string>

// The table leaves fields at their defaults on purpose.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

using namespace std::string_literals;
using ptest::Cell;
using ptest::Window;

namespace {

// Feeds blocks of bytes from memory through a receive pipeline and checks what its recorder client
// and port counted. A table of cases runs through one parameterized test, while the separate tests
// cover what a single row cannot show: strings held between notifications, length bounds, failing
// cells, handshakes and timer turns. Each test builds its own Window, sets the script, terminal
// and driver records first and then calls Notify, which queues the blocks and sends one receive
// notification. Expected totals leave zero bytes out, since the pipeline neither shows nor counts
// them in these modes.
struct Options {
    bool registered = false;
    CString endOfString;
    std::vector<std::pair<CString, CStringArray>> inputs;
    bool receiveCrLf = false;
    bool showControlChars = false;
    bool excel = false;
    bool noSequences = false;
};

// One row of the table. Fields after totalBytes have defaults, so a row names errors or unmatched
// strings only when it expects them; an omitted value is still checked, as zero errors or no
// unmatched string.
struct Case {
    const char* name;
    Options options;
    std::vector<CString> blocks; // one pass each, all in one notification
    CString appends; // the texts appended to the window, joined with "|"
    std::vector<Cell> cells;
    DWORD totalBytes;
    std::size_t errors = 0;
    CString unmatched = {}; // the strings the script did not rewrite, each in brackets
};

// Selects strings that start with S, then drops that letter and the blanks after it: "S
// 12.5\tg\r" becomes "12.5\tg\r". The TAB inside stays and splits the cells.
const std::pair<CString, CStringArray> kSkipTrim { "S<CR>", { "SkipCharacters(1)", "TrimLeft()" } };
// Forty commands that each double the string: without a bound every line would take all memory.
const std::pair<CString, CStringArray> kDoubling { "A<CR>",
    CStringArray(40, "RemoveCharacters(2147483647, -2147483647)") };

// Data holding a zero byte needs the s suffix, because a plain literal would end at the first
// zero. Totals count received bytes, also those of strings that are dropped: "A1\rS2\rA3\r" gives
// 9 although only "2\r" is shown, and "S 1\0\0 2\r" gives 6 of its 8 bytes.
const Case kCases[] = {
    { "plain: CR LF with the LF shown alone at the end of the pass", { .receiveCrLf = true, .excel = true },
        { "12.5 g\r\n" }, "12.5 g\r\n|\n", { { 1, 1, "12.5 g" } }, 8 },
    { "plain: control characters shown as names", { .receiveCrLf = true, .showControlChars = true },
        { "12.5 g\r\n" }, "12.5 g<CR><LF>|<LF>", {}, 8 },
    { "plain: zero bytes dropped and not counted", {}, { "A\0B\r"s }, "AB\r", {}, 3 },
    { "plain: names in the data are shown as they came", {}, { "x<HT>y\r" }, "x<HT>y\r", {}, 7 },
    { "plain: cells by TAB and CR, LF never reaches a cell", { .excel = true }, { "a\tb\tc\r\nd\r\n" },
        "a\tb\tc\r|\nd\r|\n", { { 1, 1, "a" }, { 1, 2, "b" }, { 1, 3, "c" }, { 2, 1, "d" } }, 10 },
    { "plain: text after the last TAB waits for its CR across passes", { .excel = true }, { "a\tb", "c\r" },
        "a\tb|c\r", { { 1, 1, "a" }, { 1, 2, "bc" } }, 5 },
    { "plain: no cells without the driver's Excel flag", {}, { "a\tb\r" }, "a\tb\r", {}, 4 },

    { "registered: skip and trim, two cells", { .registered = true, .inputs = { kSkipTrim }, .excel = true },
        { "S  12.5\tg\r" }, "12.5\tg\r", { { 1, 1, "12.5" }, { 1, 2, "g" } }, 10 },
    { "registered: the window adds LF after a CR",
        { .registered = true, .inputs = { kSkipTrim }, .receiveCrLf = true }, { "S 1\r" }, "1\r\n", {}, 4 },
    { "registered: end character CR and lines ending CR LF: only the first line comes through",
        { .registered = true, .inputs = { kSkipTrim }, .receiveCrLf = true }, { "S 1\r\nS 2\r\nS 3\r\n" },
        "1\r\n|\n|\n", {}, 15, 0, "[\nS 2\r][\nS 3\r]" },
    { "registered: end of string <LF> loses no line",
        { .registered = true,
            .endOfString = "<LF>",
            .inputs = { { "S<LF>", { "SkipCharacters(1)", "TrimLeft()" } } },
            .receiveCrLf = true },
        { "S 1\r\nS 2\r\n" }, "1\r\n|2\r\n", {}, 10 },
    { "registered: an end character between strings is dropped, not taken as a string start",
        { .registered = true, .inputs = { kSkipTrim }, .receiveCrLf = true }, { "S 1\r\rS 2\r" },
        "1\r\n|2\r\n", {}, 9 },
    { "registered: unselected strings are passed over up to their end character and handed out unmatched",
        { .registered = true, .inputs = { kSkipTrim } }, { "X 9", "\rS 1\rY\0\r"s }, "1\r", {}, 10, 0,
        "[X 9\r][Y\r]" },
    { "registered: zero bytes inside a string are not collected",
        { .registered = true, .inputs = { kSkipTrim } }, { "S 1\0\0 2\r"s }, "1 2\r", {}, 6 },
    { "registered: outputs without their end character wait for the end of the pass, none is lost",
        { .registered = true, .inputs = { { "S<CR>", { "SkipCharacters(1)", "RemoveCharacters(2, 1)" } } } },
        { "S12\rS34\r", "S56\r" }, "1234|56", {}, 12 },
    { "registered: an end character above 127 compares as a signed character",
        { .registered = true, .endOfString = "\xB0", .inputs = { { "S<CR>", { "SkipCharacters(1)" } } } },
        { "S1\xB0S2\xB0" }, "1\xB0|2\xB0", {}, 6 },
    { "registered: no sequences at all: strings are dropped without an error",
        { .registered = true, .inputs = { kSkipTrim }, .noSequences = true }, { "S 1\r" }, "", {}, 4 },
    { "registered: the worksheet gets the output string",
        { .registered = true,
            .endOfString = "<LF>",
            .inputs = { { "S<LF>", { "SkipCharacters(1)", "TrimLeft()", "ChangeCharacters(., ,)" } } },
            .excel = true },
        { "S  12.5\tg\r\n" }, "12,5\tg\r\n", { { 1, 1, "12,5" }, { 1, 2, "g" } }, 11 },

    { "error: ChangeCharacter out of range loses its string only",
        { .registered = true,
            .inputs
            = { { "A<CR>", { "ChangeCharacter(10, x, y)" } }, { "S<CR>", { "SkipCharacters(1)" } } } },
        { "A1\rS2\r" }, "2\r", {}, 6, 1 },
    { "error: a sequence that would grow the string past its bound loses that string only",
        { .registered = true, .inputs = { kDoubling, kSkipTrim } }, { "A1\rS2\rA3\r" }, "2\r", {}, 9, 2 },
    { "error: an output string left empty is lost",
        { .registered = true, .inputs = { { "S<CR>", { "SkipCharacters(9)" } } } }, { "S1\rS2\r" }, "", {}, 6,
        2 },
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case.
// Without it a failing row would be printed as raw bytes instead of its description.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

class PipelineModes : public ::testing::TestWithParam<Case> { };

TEST_P(PipelineModes, WindowCellsAndCounts)
{
    const Case& c = GetParam();
    Window w;
    if (c.options.registered)
        w.Register(c.options.endOfString, c.options.inputs);
    // Must follow Register, which fills the sequences. The input strings stay, so S is still
    // selected but the list of sequences is empty; that drops the string without an error, unlike
    // a list that is merely too short.
    if (c.options.noSequences)
        w.m_script.m_arrSequences.clear();
    // Overwrites the FALSE that the Window constructor set, so each row decides for itself whether
    // the window adds an LF after a CR.
    w.m_terminal.m_bReceiveCrLf = c.options.receiveCrLf;
    w.m_terminal.m_bShowControlChars = c.options.showControlChars;
    w.m_driver.m_bExcel = c.options.excel;

    w.Notify(c.blocks);

    EXPECT_EQ(w.m_rec.Appends(), c.appends);
    EXPECT_EQ(w.m_rec.m_cells, c.cells);
    EXPECT_EQ(w.m_pipeline.m_nTotalBytes, c.totalBytes);
    EXPECT_EQ(w.m_rec.m_errors.size(), c.errors);
    EXPECT_EQ(w.m_rec.Unmatched(), c.unmatched);
    // The recorder keeps unmatched strings of every cause, so equality with this one counter also
    // shows that no row hands out a string for being too long or unfinished.
    EXPECT_EQ(w.m_pipeline.m_unmatched.noInputString, w.m_rec.m_unmatched.size());
    // One notification gives one handshake, however many blocks its passes read and whether or not
    // a string failed.
    EXPECT_EQ(w.m_port.m_nHandshakes, 1);
    EXPECT_TRUE(w.m_port.m_blocks.empty());
}

// A row's test name is its description with every run of other characters as one "_".
std::string RowName(const ::testing::TestParamInfo<Case>& row)
{
    // GoogleTest accepts only letters, digits and underscores here and needs each name to be
    // unique, so two descriptions that differ only in punctuation would clash. For example, "end
    // of string <LF> loses" becomes "end_of_string_LF_loses".
    std::string name;
    for (const char* p = row.param.name; *p; ++p) {
        // The cast matters because std::isalnum is undefined for negative values, which a signed
        // char can hold.
        if (std::isalnum(static_cast<unsigned char>(*p)))
            name += *p;
        else if (!name.empty() && name.back() != '_')
            name += '_';
    }
    while (!name.empty() && name.back() == '_')
        name.pop_back();
    return name;
}

INSTANTIATE_TEST_SUITE_P(Table, PipelineModes, ::testing::ValuesIn(kCases), RowName);

TEST(PipelineState, ErrorIsReportedAfterTheHandshakeAndTheNextStringIsFine)
{
    Window w;
    w.Register("", { { "A<CR>", { "ChangeCharacter(5, x, y)" } }, { "S<CR>", { "SkipCharacters(1)" } } });
    // No end character yet, so the string is held. The CR of the next notification completes it as
    // "A12\r", four characters long, and position 5 is then out of range.
    w.Notify({ "A12" });
    w.Notify({ "\rS3\r" });
    ASSERT_EQ(w.m_rec.m_errors.size(), 1u);
    // The handshake of the second notification was set before the report.
    EXPECT_EQ(w.m_rec.m_handshakesAtError[0], 2);
    EXPECT_EQ(w.m_rec.Appends(), "3\r");
    EXPECT_FALSE(w.m_pipeline.m_bInString);

    w.Notify({ "S4\r" });
    EXPECT_EQ(w.m_rec.Appends(), "3\r|4\r");
    EXPECT_EQ(w.m_rec.m_errors.size(), 1u);
}

// A string whose end character never comes (an instrument ending its lines with CR for a driver that
// waits for LF) is held up to the bound, then handed out a part at a time; the part held when the
// window closes goes out too.
TEST(PipelineState, AStringWithoutItsEndIsNeitherUnboundedNorLost)
{
    Window w;
    w.Register("<LF>", { { "S<LF>", { "SkipCharacters(1)" } } });
    const std::size_t bound = CReceivePipeline::kMaxStringLength;
    CString sent;
    // Stops at the first line that reaches three bounds plus 100 bytes, which leaves a short tail
    // after three full parts. The lines end in CR while the script waits for LF, so the whole text
    // is one string to the pipeline.
    for (std::size_t i = 0; sent.size() < 3 * bound + 100; ++i)
        sent += "S " + std::to_string(i) + "\r";
    // BlockPort caps the count of a full block at 65535 to fit a WORD, but ReadAvailable still
    // returns all 65536 bytes.
    for (std::size_t at = 0; at < sent.size(); at += 65536)
        w.Notify({ sent.substr(at, 65536) });
    ASSERT_EQ(w.m_rec.m_unmatched.size(), 3u);
    for (const auto& [text, cause] : w.m_rec.m_unmatched) {
        EXPECT_EQ(text.size(), bound);
        EXPECT_EQ(cause, UnmatchedCause::TooLong);
    }
    EXPECT_EQ(w.m_pipeline.m_unmatched.tooLong, 3u);
    EXPECT_TRUE(w.m_rec.m_appends.empty());

    // Hands out the tail that is still below the bound, with a cause and a counter of its own.
    w.m_pipeline.ReleaseHeldString();
    ASSERT_EQ(w.m_rec.m_unmatched.size(), 4u);
    EXPECT_EQ(w.m_rec.m_unmatched.back().second, UnmatchedCause::Unfinished);
    EXPECT_EQ(w.m_pipeline.m_unmatched.unfinished, 1u);
    // The four parts in order give back the sent text exactly, so no byte is lost or doubled at a
    // cut.
    EXPECT_EQ(w.m_rec.Unmatched(),
        "[" + sent.substr(0, bound) + "][" + sent.substr(bound, bound) + "][" + sent.substr(2 * bound, bound)
            + "][" + sent.substr(3 * bound) + "]");
    // Nothing is held any more: the next string starts afresh and is rewritten.
    w.Notify({ "S9\n" });
    EXPECT_EQ(w.m_rec.Joined(), "9\n");
}

TEST(PipelineState, AStringCutAtItsBoundGoesOutWholeUpToItsEndAndTheNextIsRewritten)
{
    Window w;
    w.Register("", { kSkipTrim });
    // Lowered before any byte arrives, so that a few bytes are enough to reach the bound.
    w.m_pipeline.m_nMaxStringLength = 4;
    // A string of exactly the bound, its end included, is still rewritten.
    w.Notify({ "S12", "3456", "7\rS 8\rS45\r" });
    // "S1234567\r" is cut after every fourth byte, wherever the blocks end. Its last part is the
    // lone CR, still counted as too long; only after that CR does matching begin again, so "S 8\r"
    // with its four bytes is rewritten.
    EXPECT_EQ(w.m_rec.Unmatched(), "[S123][4567][\r]");
    for (const auto& unmatched : w.m_rec.m_unmatched)
        EXPECT_EQ(unmatched.second, UnmatchedCause::TooLong);
    EXPECT_EQ(w.m_rec.Appends(), "8\r|45\r");
    // Nothing to release; releasing twice hands out nothing.
    w.m_pipeline.ReleaseHeldString();
    w.m_pipeline.ReleaseHeldString();
    EXPECT_EQ(w.m_pipeline.m_unmatched.Total(), 3u);
}

TEST(PipelineState, InputStringWithoutSequenceIsAnError)
{
    Window w;
    w.Register("", { { "S<CR>", { "SkipCharacters(1)" } } });
    // Input strings and sequences belong together by position. S has index 0 with a sequence, T
    // index 1 with a null entry, and U index 2 lies past the end of the list.
    w.m_script.m_arrInputStrings.push_back("T<CR>");
    w.m_script.m_arrInputStrings.push_back("U<CR>");
    w.m_script.m_arrSequences.push_back(nullptr); // T has a null entry, U none at all
    w.Notify({ "T1\rU2\rS3\r" });
    EXPECT_EQ(w.m_rec.m_errors.size(), 2u);
    EXPECT_EQ(w.m_rec.Appends(), "3\r");
}

TEST(PipelineState, FailingCellAfterTabIsReportedAndTheRowGoesOn)
{
    Window w;
    w.m_driver.m_bExcel = TRUE;
    // The recorder throws for this column in every row, so both "a" in row 1 and "c" in row 2
    // fail.
    w.m_rec.m_failColumn = 1;
    w.Notify({ "a\tb\r", "c\r" });
    // "a" fails after its TAB and is reported; "c" fails at its CR, which is dropped silently.
    EXPECT_EQ(w.m_rec.m_errors.size(), 1u);
    EXPECT_EQ(w.m_rec.Appends(), "a\tb\r|c\r");
    EXPECT_EQ(w.m_rec.m_cells, (std::vector<Cell> { { 1, 2, "b" } }));
    // Each CR advances the row even when its cell could not be written: two CRs take it from 1 to
    // 3.
    EXPECT_EQ(w.m_pipeline.m_nExcelRow, 3);
}

TEST(PipelineState, FailingCellAtRowEndIsDroppedAndTheRowAdvances)
{
    Window w;
    w.m_driver.m_bExcel = TRUE;
    // Now "b" fails, which is written at the CR and not after a TAB, so no error is reported.
    w.m_rec.m_failColumn = 2;
    w.Notify({ "a\tb\rc\r" });
    EXPECT_TRUE(w.m_rec.m_errors.empty());
    EXPECT_EQ(w.m_rec.m_cells, (std::vector<Cell> { { 1, 1, "a" }, { 2, 1, "c" } }));
    EXPECT_EQ(w.m_pipeline.m_nExcelRow, 3);
    EXPECT_EQ(w.m_pipeline.m_nExcelColumn, 1);
}

TEST(PipelineState, RowsCountPastSixteenBits)
{
    Window w;
    w.m_driver.m_bExcel = TRUE;
    // Starts at the largest 16-bit value; the CR after "b" must lead to row 65536 and not wrap to
    // 0.
    w.m_pipeline.m_nExcelRow = 65535;
    w.Notify({ "a\tb\rc\r" });
    EXPECT_EQ(
        w.m_rec.m_cells, (std::vector<Cell> { { 65535, 1, "a" }, { 65535, 2, "b" }, { 65536, 1, "c" } }));
    EXPECT_EQ(w.m_rec.m_endedRows, (std::vector<DWORD> { 65535, 65536 }));
}

TEST(PipelineState, EndCharacterAndIndexSurviveAModeChange)
{
    Window w;
    w.Register("<LF>", { { "S<LF>", { "SkipCharacters(1)" } } });
    w.Notify({ "S1\n" });
    EXPECT_EQ(w.m_pipeline.m_chEnd, '\n');
    EXPECT_EQ(w.m_pipeline.m_nInputIndex, 0);

    // Plain mode now: LF is still the end character, so the window is updated at it as well.
    w.m_script.m_bRegisteredInputStrings = 0;
    w.Notify({ "ab\ncd" });
    EXPECT_EQ(w.m_rec.Appends(), "1\n|ab\n|cd");

    // Only the flag is switched back. Calling Register again would append the same input string
    // and sequence a second time.
    w.m_script.m_bRegisteredInputStrings = 1;
    w.Notify({ "S2\n" });
    EXPECT_EQ(w.m_rec.Appends(), "1\n|ab\n|cd|2\n");
}

TEST(PipelineState, DebugRecordHoldsSignedBytesWithoutZeros)
{
    Window w;
    w.m_pipeline.m_bDebugConnection = TRUE;
    w.Notify({ "A\xB0\0B"s });
    // Bytes are recorded as signed characters widened to 32 bits: 0xB0 is -80 and becomes
    // 0xFFFFFFB0. The zero byte is absent here and in the total.
    EXPECT_EQ(w.m_pipeline.m_arrDebug, (std::vector<DWORD> { 65, 0xFFFFFFB0u, 66 }));
    EXPECT_EQ(w.m_pipeline.m_nTotalBytes, 3u);
}

TEST(PipelineState, TheReceivedCountGoesPastFourGibibytes)
{
    Window w;
    w.m_pipeline.m_bProgress = TRUE;
    w.m_pipeline.m_nTotalBytes = 0xFFFFFFF0u;
    w.Notify({ CString(32, 'x') });
    // 0xFFFFFFF0 plus 32 is 0x100000010; a 32-bit counter would wrap to 0x10.
    EXPECT_EQ(w.m_pipeline.m_nTotalBytes, 0x100000010u);
    EXPECT_EQ(w.m_rec.m_counts, (std::vector<std::uint64_t> { 0x100000010u }));
}

TEST(PipelineState, ProgressCountsEveryPass)
{
    Window w;
    w.m_pipeline.m_bProgress = TRUE;
    w.Notify({ CString(100, 'x') });
    w.Notify({ CString(20, 'y') });
    // The client gets the running total and not the size of the pass: 100, then 100 + 20.
    EXPECT_EQ(w.m_rec.m_counts, (std::vector<std::uint64_t> { 100, 120 }));

    Window quiet;
    quiet.Notify({ "abc" });
    EXPECT_TRUE(quiet.m_rec.m_counts.empty());
}

TEST(PipelineState, ExcelDriverKeepsTheDocumentUnmodified)
{
    Window w;
    w.m_driver.m_bExcel = TRUE;
    w.Notify({ "ab" });
    // Guards the count below, which would also hold if the flag had never been set.
    ASSERT_FALSE(w.m_rec.m_modified.empty());
    EXPECT_EQ(
        std::count(w.m_rec.m_modified.begin(), w.m_rec.m_modified.end(), FALSE), w.m_rec.m_modified.size());
    Window plain;
    plain.Notify({ "ab" });
    EXPECT_TRUE(plain.m_rec.m_modified.empty());
}

TEST(PipelineNotification, HandshakeIsSetForEveryNotification)
{
    Window w;
    w.m_port.m_blocks.push_back("abc");
    w.m_pipeline.OnComMessage(0, kComCts); // not a receive notification: nothing is read
    EXPECT_EQ(w.m_port.m_nHandshakes, 1);
    EXPECT_EQ(w.m_port.m_nReads, 0);

    w.m_port.m_nEvent = kEventCts; // receive bit, but the last event is not "characters received"
    w.m_pipeline.OnComMessage(0, kComRxChar);
    EXPECT_EQ(w.m_port.m_nReads, 0);
    EXPECT_EQ(w.m_port.m_nHandshakes, 2);

    w.m_port.m_nEvent = kEventRxChar;
    // The block queued at the start is still there, since neither earlier notification read it.
    EXPECT_EQ(w.m_pipeline.OnComMessage(0, kComRxChar), 1);
    EXPECT_EQ(w.m_port.m_nHandshakes, 3);
    EXPECT_EQ(w.m_rec.Joined(), "abc");

    w.m_pipeline.OnComMessage(0, kComConnectionLost);
    EXPECT_EQ(w.m_port.m_nHandshakes, 4);
}

TEST(PipelineNotification, DirectReceiveGivesNoHandshake)
{
    Window w;
    w.m_port.m_blocks.push_back("abc");
    w.m_pipeline.OnReceive();
    EXPECT_EQ(w.m_port.m_nHandshakes, 0);
    EXPECT_EQ(w.m_rec.Joined(), "abc");
}

TEST(PipelineNotification, AFloodIsTakenUpAgainFromTheEventLoop)
{
    Window w;
    const std::size_t block = 64 * 1024;
    // Four blocks more than fit in one turn, so the first turn has to leave some waiting.
    const std::size_t blocks = CReceivePipeline::kBytesPerTurn / block + 4;
    for (std::size_t i = 0; i < blocks; ++i)
        w.m_port.m_blocks.push_back(CString(block - 1, 'x') + "\r");
    w.m_pipeline.OnComMessage(0, kComRxChar);
    EXPECT_EQ(w.m_port.m_nHandshakes, 1);
    EXPECT_FALSE(w.m_port.m_blocks.empty());
    // No further notification comes for bytes that were already waiting; the pipeline's own turn does.
    ASSERT_EQ(w.m_rec.m_timers.size(), 1u);
    EXPECT_EQ(w.m_rec.m_timers[0].first, 0u);
    // A turn that leaves bytes waiting may start another timer, so this fires until none is left.
    while (w.m_rec.FireTimer()) { }
    EXPECT_TRUE(w.m_port.m_blocks.empty());
    EXPECT_EQ(w.m_pipeline.m_nTotalBytes, blocks * block);

    // Without a timer the flood is handled in one go.
    Window once;
    // StartTimer now returns false, so the pipeline cannot put off the rest and must read every
    // block within this call.
    once.m_rec.m_bTimer = false;
    for (std::size_t i = 0; i < blocks; ++i)
        once.m_port.m_blocks.push_back(CString(block, 'y'));
    once.m_pipeline.OnComMessage(0, kComRxChar);
    EXPECT_TRUE(once.m_port.m_blocks.empty());
}

TEST(PipelineDisplayText, ConversionFollowsTheControlCharacterSetting)
{
    EXPECT_EQ(CReceivePipeline::ConvertForDisplay("a\r\n", TRUE), "a<CR><LF>");
    // Names already in the text pass through unchanged and are not turned back into control
    // characters.
    EXPECT_EQ(CReceivePipeline::ConvertForDisplay("a<CR><LF>", FALSE), "a<CR><LF>");
    // With the setting off a zero byte is dropped; with it on, the next check shows it as a name.
    EXPECT_EQ(CReceivePipeline::ConvertForDisplay("a\0b\r"s, FALSE), "ab\r");
    EXPECT_EQ(CReceivePipeline::ConvertForDisplay("a\0b"s, TRUE), "a<NUL>b");
    EXPECT_EQ(CReceivePipeline::ConvertForDisplay("a b", TRUE), "a b");
}

} // namespace
