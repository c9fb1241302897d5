// The terminal screen of every emulation fed from memory: a table of received bytes and the screen rows
// and cursor they leave, the same screen whatever the split of the input, the keys of each emulation,
// the answers, and the scroll-back.
#include "tests/terminal/ScreenHarness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::string_literals;
using vtest::Screen;
using vtest::ScreenHarness;

// One row of the table: `input` is fed to a screen of `emulation`, and `expected` holds the rows
// of text, then the cursor's row and column counted from 0. In { { "ab", "cd" }, 1, 2 } the cursor
// stands on the second row, just after "cd".
struct Case {
    const char* name;
    Emulation emulation;
    // A std::string carries its own length, so a case can hold a NUL byte. Such a literal needs
    // the `s` suffix: without it the input would end at the first \x00.
    std::string input;
    Screen expected;
};

// A screen of 4 rows and 10 columns.
const std::vector<Case>& Cases()
{
    // A literal is broken after \x1b when a hex digit follows, because "\x1bDc" would be read as
    // one long hex escape. VT52 addresses are the byte less 0x20: \x21\x7f asks for row 1, column
    // 95, and the x lands in column 9, the last one, while a row outside (\x7f) leaves the row as
    // it was and still takes the column.
    static const std::vector<Case> cases = {
        // ANSI and VT100 (one screen keeper; both must read these alike)
        { "ansi text", Emulation::Ansi, "hello", { { "hello" }, 0, 5 } },
        { "ansi CR LF", Emulation::Ansi, "ab\r\ncd", { { "ab", "cd" }, 1, 2 } },
        { "ansi LF keeps the column", Emulation::Ansi, "ab\ncd", { { "ab", "  cd" }, 1, 4 } },
        { "ansi clear keeps the cursor", Emulation::Ansi, "abc\x1b[2J", { {}, 0, 3 } },
        { "ansi CUP", Emulation::Ansi, "\x1b[2;3Hx", { { "", "  x" }, 1, 3 } },
        { "ansi CUB and EL", Emulation::Ansi, "abcdef\x1b[3D\x1b[K", { { "abc" }, 0, 3 } },
        { "ansi colours are not text", Emulation::Ansi, "\x1b[1;31mR\x1b[0mG", { { "RG" }, 0, 2 } },
        { "ansi wrap", Emulation::Ansi, "0123456789AB", { { "0123456789", "AB" }, 1, 2 } },
        { "ansi scroll", Emulation::Ansi, "1\r\n2\r\n3\r\n4\r\n5", { { "2", "3", "4", "5" }, 3, 1 } },
        { "ansi high bytes are Windows-1252", Emulation::Ansi, "\xe9\x80\x9b", { { "é€›" }, 0, 3 } },
        { "ansi unassigned byte", Emulation::Ansi, "a\x81z", { { "a\xef\xbf\xbdz" }, 0, 3 } },
        { "vt100 DECSTBM and IND", Emulation::Vt100, "top\x1b[2;4r\x1b[4H1\n2\n",
            { { "top", "1", " 2" }, 3, 2 } },
        { "vt100 ED 1", Emulation::Vt100, "aaaa\r\nbbbb\x1b[1;2H\x1b[1J", { { "  aa", "bbbb" }, 0, 1 } },
        // VT52
        { "vt52 ESC D and text", Emulation::Vt52,
            "ab\x1b"
            "Dc",
            { { "ac" }, 0, 2 } },
        { "vt52 ESC A at the top stays", Emulation::Vt52,
            "\x1b"
            "A\x1b"
            "Cx",
            { { " x" }, 0, 2 } },
        { "vt52 ESC B", Emulation::Vt52,
            "a\x1b"
            "Bb",
            { { "a", " b" }, 1, 2 } },
        { "vt52 ESC H", Emulation::Vt52, "abc\r\nd\x1bHX", { { "Xbc", "d" }, 0, 1 } },
        { "vt52 ESC J", Emulation::Vt52,
            "a\r\nbcd\r\ne\x1bH\x1b"
            "B\x1b"
            "C\x1bJ",
            { { "a", "b" }, 1, 1 } },
        { "vt52 ESC K", Emulation::Vt52,
            "abcdef\x1b"
            "D\x1b"
            "D\x1bK",
            { { "abcd" }, 0, 4 } },
        { "vt52 ESC Y", Emulation::Vt52, "\x1bY\x22\x25x", { { "", "", "     x" }, 2, 6 } },
        { "vt52 ESC Y line outside", Emulation::Vt52, "q\x1bY\x7f\x23x", { { "q  x" }, 0, 4 } },
        { "vt52 ESC Y column beyond", Emulation::Vt52, "\x1bY\x21\x7fx", { { "", "         x" }, 1, 9 } },
        { "vt52 ESC I at the top scrolls down", Emulation::Vt52, "a\x1bIb", { { " b", "a" }, 0, 2 } },
        { "vt52 graphics", Emulation::Vt52,
            "\x1b"
            "Fqa\x1bGq",
            { { "─▒q" }, 0, 3 } },
        { "vt52 unknown sequence dropped", Emulation::Vt52, "a\x1bxb\x1b<c", { { "abc" }, 0, 3 } },
        { "vt52 controls", Emulation::Vt52, "a\x01\x0e\x7f\tb\bc", { { "a       c" }, 0, 9 } },
        { "vt52 keypad modes show nothing", Emulation::Vt52, "a\x1b=\x1b>b", { { "ab" }, 0, 2 } },
        { "vt52 ANSI sequence is not VT52", Emulation::Vt52, "x\x1b[2J", { { "x2J" }, 0, 3 } },
        // TTY
        { "tty ESC not shown", Emulation::Tty, "a\x1b[2Jb", { { "a[2Jb" }, 0, 5 } },
        { "tty HT and BS", Emulation::Tty, "a\tb\bc", { { "a       c" }, 0, 9 } },
        { "tty CR and LF", Emulation::Tty, "ab\rc\nd", { { "cb", " d" }, 1, 2 } },
        { "tty other controls", Emulation::Tty,
            "a\x01\x0e\x0f\x7f\x0c"
            "b",
            { { "ab" }, 0, 2 } },
        { "tty high bytes", Emulation::Tty, "\xe9\xb0", { { "é°" }, 0, 2 } },
        // None
        { "none line ends shown", Emulation::None, "a\r\nb", { { "a␍␊b" }, 0, 4 } },
        { "none escape shown", Emulation::None, "\x1b[2J", { { "␛[2J" }, 0, 4 } },
        { "none every control", Emulation::None, "\x00\x07\x08\x09\x7f\x81"s,
            { { "␀␇␈␉␡\xef\xbf\xbd" }, 0, 6 } },
        { "none wraps", Emulation::None, "0123456789\r\n", { { "0123456789", "␍␊" }, 1, 2 } },
    };
    return cases;
}

// Feeds the pieces in order to a new screen and compares text and cursor together. `how` names the
// split in the failure message, and EXPECT lets the remaining splits and cases run after a
// mismatch.
void ExpectScreen(const Case& c, const std::vector<std::string>& pieces, const std::string& how)
{
    // The harness is built without a size, so its default has to stay at the 4 rows and 10 columns
    // the table was written for; the wrap and scroll cases depend on it.
    ScreenHarness h(c.emulation);
    for (const auto& piece : pieces)
        h.screen.Feed(piece);
    // A case lists rows only down to its last text, so the screen's row count goes along to
    // Expected.
    EXPECT_EQ(h.Dump(), ScreenHarness::Expected(c.expected, h.screen.Rows())) << c.name << " (" << how << ")";
}

TEST(TerminalScreen, TableOfInputsAndScreens)
{
    for (const Case& c : Cases())
        ExpectScreen(c, { c.input }, "whole");
}

// The screen may not depend on where one read of the port ends and the next begins.
TEST(TerminalScreen, SameScreenWhateverTheSplit)
{
    for (const Case& c : Cases()) {
        // Both pieces are non-empty: "hello" is cut in 4 places. A cut may fall inside a sequence,
        // such as "\x1b[2" and then ";3Hx", so the screen has to keep a half-read sequence from
        // one Feed to the next.
        for (std::size_t at = 1; at < c.input.size(); ++at)
            ExpectScreen(c, { c.input.substr(0, at), c.input.substr(at) }, "split at " + std::to_string(at));
        // Two pieces interrupt a sequence only once; single bytes interrupt it at each step.
        std::vector<std::string> bytes;
        for (char b : c.input)
            bytes.emplace_back(1, b);
        ExpectScreen(c, bytes, "byte by byte");
    }
}

TEST(TerminalScreen, AnswersGoBackToTheLine)
{
    struct Answer {
        Emulation emulation;
        std::string input;
        std::string answer;
    };
    // An empty answer means the emulation must stay silent on that request. Reports count from 1:
    // after "ab" the cursor is in column 2 counted from 0, and the answer says 1;3.
    const std::vector<Answer> table = {
        { Emulation::Vt100, "\x1b[c", "\x1b[?1;2c" }, // device attributes
        { Emulation::Vt100, "\x1b[3;5H\x1b[6n", "\x1b[3;5R" }, // cursor position report
        { Emulation::Ansi, "ab\x1b[6n", "\x1b[1;3R" },
        { Emulation::Vt52, "\x1bZ", "\x1b/Z" }, // identify
        { Emulation::Vt52, "\x1b[c", "" },
        { Emulation::Tty, "\x1b[c\x1bZ", "" },
        { Emulation::None, "\x1b[6n", "" },
    };
    for (const auto& a : table) {
        // Starting at 0 makes the first piece empty, which covers the input in one go as well as
        // the splits.
        for (std::size_t at = 0; at < a.input.size(); ++at) {
            ScreenHarness h(a.emulation);
            h.screen.Feed(a.input.substr(0, at));
            h.screen.Feed(a.input.substr(at));
            // `answers` gathers what both Feeds sent, so a reply given twice, or before its
            // request is complete, fails too.
            EXPECT_EQ(h.answers, a.answer) << static_cast<int>(a.emulation) << " split at " << at;
        }
    }
}

TEST(TerminalScreen, BellRingsWhereTheEmulationHasIt)
{
    for (Emulation e : { Emulation::Tty, Emulation::Ansi, Emulation::Vt100, Emulation::Vt52 }) {
        ScreenHarness h(e);
        h.screen.Feed("a\x07");
        EXPECT_EQ(h.bells, 1) << static_cast<int>(e);
    }
    // Without an emulation BEL is a character to show, as the table's "none every control" case
    // has it, so it must not ring.
    ScreenHarness none(Emulation::None);
    none.screen.Feed("a\x07");
    EXPECT_EQ(none.bells, 0);
}

TEST(TerminalScreen, KeysInTheCodesOfTheEmulation)
{
    using Key = CTerminalScreen::Key;
    // `received` puts the screen in a mode first, since the code of a key depends on what the line
    // last set. An empty `sent` means the emulation has no code for that key.
    struct KeyCase {
        Emulation emulation;
        std::string received; // what the line set before the key
        Key key;
        std::string sent;
    };
    // The same "\x1b[?1h" changes the cursor keys in Vt100 but not in Ansi, and the second of two
    // opposite settings wins.
    const std::vector<KeyCase> table = {
        { Emulation::Vt100, "", Key::Up, "\x1b[A" },
        { Emulation::Vt100, "\x1b[?1h", Key::Up, "\x1bOA" }, // application cursor keys
        { Emulation::Vt100, "\x1b[?1h\x1b[?1l", Key::Left, "\x1b[D" },
        { Emulation::Ansi, "\x1b[?1h", Key::Down, "\x1b[B" },
        { Emulation::Vt52, "", Key::Up,
            "\x1b"
            "A" },
        { Emulation::Vt52, "", Key::Right,
            "\x1b"
            "C" },
        { Emulation::Tty, "", Key::Up, "" },
        { Emulation::None, "", Key::Left, "" },
        { Emulation::Vt100, "", Key::Kp5, "5" },
        { Emulation::Vt100, "\x1b=", Key::Kp5, "\x1bOu" }, // application keypad
        { Emulation::Vt52, "", Key::Kp5, "5" },
        { Emulation::Vt52, "\x1b=", Key::Kp5, "\x1b?u" }, // alternate keypad
        { Emulation::Vt52, "\x1b=", Key::KpEnter, "\x1b?M" },
        { Emulation::Vt52, "\x1b=\x1b>", Key::KpEnter, "\r" },
        { Emulation::Tty, "", Key::KpPeriod, "." },
    };
    for (const auto& k : table) {
        ScreenHarness h(k.emulation);
        h.screen.Feed(k.received);
        EXPECT_EQ(h.screen.KeyBytes(k.key), k.sent)
            << static_cast<int>(k.emulation) << " after " << k.received;
        // KeyBytes hands the code to its caller; it must not also go out by the way the answers
        // take.
        EXPECT_EQ(h.answers, "") << "a key's code is not an answer";
    }
}

TEST(TerminalScreen, ScrollBackKeepsTheNewestRowsUpToItsLimit)
{
    ScreenHarness h(Emulation::Ansi);
    for (int i = 0; i < 30; ++i)
        h.screen.Feed("line " + std::to_string(i) + "\r\n");
    EXPECT_EQ(h.screen.ScrollBackCount(), 20);
    EXPECT_EQ(h.screen.LineText(-20), "line 7");
    EXPECT_EQ(h.screen.LineText(-1), "line 26");
    EXPECT_EQ(h.screen.LineText(0), "line 27");
    // Counts the rows that scrolled off, including the 7 the history has already dropped.
    EXPECT_EQ(h.screen.ScrolledRows(), 27u);

    h.screen.SetScrollBackLimit(5);
    EXPECT_EQ(h.screen.ScrollBackCount(), 5);
    EXPECT_EQ(h.screen.LineText(-5), "line 22");
    h.screen.SetScrollBackLimit(0);
    // The cursor is on the bottom row, so this line end scrolls a row off, and with a limit of 0
    // nothing of it may be kept.
    h.screen.Feed("x\r\n");
    EXPECT_EQ(h.screen.ScrollBackCount(), 0);
}

TEST(TerminalScreen, ColoursAndAttributesReachTheCells)
{
    ScreenHarness h(Emulation::Vt100);
    // A gets bold, underline and both colours; the 0 before the 7 clears these, so B has reverse
    // alone, and C is back to the defaults.
    h.screen.Feed("\x1b[1;4;31;42mA\x1b[0;7mB\x1b[0mC");
    const CTermCell a = h.screen.Cell(0, 0);
    EXPECT_TRUE(a.bold && a.underline);
    EXPECT_FALSE(a.fgDefault || a.bgDefault);
    // Only asks that the two colours differ, which leaves the palette free to change.
    EXPECT_NE(a.fg, a.bg);
    EXPECT_TRUE(h.screen.Cell(0, 1).reverse);
    EXPECT_TRUE(h.screen.Cell(0, 2).fgDefault && h.screen.Cell(0, 2).bgDefault);
}

// A new size is a new screen; VT52 addresses follow it.
TEST(TerminalScreen, ResizeStartsABlankScreenOfTheNewSize)
{
    ScreenHarness h(Emulation::Vt52);
    h.screen.Feed("abcdefgh");
    h.screen.SetSize(6, 5);
    EXPECT_EQ(h.Dump(), ScreenHarness::Expected({ {}, 0, 0 }, 6));
    // 0x25 less 0x20 is row 5. On the old 4 rows this address would lie outside and the row would
    // not move.
    h.screen.Feed("\x1bY\x25\x20z"); // row 5 exists only on the new screen
    EXPECT_EQ(h.screen.CursorRow(), 5);
    EXPECT_EQ(h.screen.LineText(5), "z");
}

// Sequences that leave a scroll region, a saved cursor or line attributes behind, then a smaller
// screen: what follows stays on the screen.
TEST(TerminalScreen, ShrinkingAfterMarginsAndSavedCursorIsSafe)
{
    // Large enough that the region (rows 4 to 12) and the saved column 80 both lie outside the 2
    // by 35 screen that follows.
    ScreenHarness h(Emulation::Vt100, 15, 87);
    h.screen.Feed("\x1b[4;12r\x1b[20;80H\x1b"
                  "7\x1b#6");
    h.screen.SetSize(2, 35);
    // The line feeds would run into the old region, and ESC 8 asks for the cursor saved on the
    // larger screen.
    h.screen.Feed("\n\n\n\x1b"
                  "8\x1b#6x\r\ny");
    // x has to stand in the first column, so the old saved column must not survive the resize, not
    // even cut down to the new width.
    EXPECT_EQ(h.Dump(), ScreenHarness::Expected({ { "x", "y" }, 1, 1 }, 2));
}

} // namespace
