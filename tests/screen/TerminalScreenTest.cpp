// The terminal screen of every emulation fed from memory: a table of received bytes and the screen rows
// and cursor they leave, the same screen whatever the split of the input, the keys of each emulation,
// the answers, and the scroll-back.
#include "tests/screen/HostileInputs.h"
#include "tests/screen/ScreenHarness.h"
#include "tests/support/Slowdown.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;
using vtest::Screen;
using vtest::ScreenHarness;

// Feeds bytes to a CTerminalScreen through a ScreenHarness and checks the rows, cursor, answers,
// key codes and cells that result. One table of cases serves both the test that feeds an input
// whole and the test that splits it. Other tests first feed a sequence that sets a mode and then
// ask the screen for its state, so the order of the calls matters. Two larger tests use hostile
// and generated input: one checks that the cursor stays in range and memory stays level, the other
// runs two screens on the same flood and requires equal states.
struct Case {
    const char* name;
    Emulation emulation;
    std::string input;
    Screen expected;
};

// A screen of 4 rows and 10 columns.
const std::vector<Case>& Cases()
{
    // Literals are broken after \x1b wherever the next character is a hex digit: "\x1bD" would be
    // read as one escape with the value 0x1BD. Expected rows leave out trailing blanks. VT52
    // addresses are offset by 0x20, so ESC Y \x22\x25 means row 2, column 5, and the x written
    // there leaves the cursor at column 6. After a character in the last column the cursor is
    // still reported as column 9. The input with \x00 needs the s suffix, since a plain literal
    // would end at the NUL.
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
        // None: control bytes by their names
        { "none line ends shown", Emulation::None, "a\r\nb", { { "a<CR><LF>b" }, 0, 9 } },
        { "none escape shown", Emulation::None, "\x1b[2J", { { "<ESC>[2J" }, 0, 8 } },
        { "none every control", Emulation::None, "\x00\x07\x08\x09\x7f\x81"s,
            { { "<NUL><BEL>", "<BS><HT><D", "EL>\xef\xbf\xbd" }, 2, 4 } },
        { "none wraps", Emulation::None, "0123456789\r\n", { { "0123456789", "<CR><LF>" }, 1, 8 } },
        // VT100 where libvterm 0.1.4 alone differs from a VT100
        { "vt100 DECSC saves the character set", Emulation::Vt100,
            "\x1b(0ab\x1b"
            "7\x1b(B\x1b"
            "8ab",
            { { "▒␉▒␉" }, 0, 4 } },
        { "vt100 DECSC saves the shift", Emulation::Vt100,
            "\x1b)0\x0e"
            "a\x1b"
            "7\x0f\x1b"
            "8a",
            { { "▒▒" }, 0, 2 } },
        { "vt100 graphics 0x5F is blank", Emulation::Vt100, "\x1b(0_x\x1b(B_", { { " │_" }, 0, 3 } },
        { "vt100 graphics beside a high byte", Emulation::Vt100, "\x1b(0qj\xe9", { { "─┘é" }, 0, 3 } },
        { "vt100 UK set", Emulation::Vt100, "\x1b)A\x0e#\x0f#", { { "£#" }, 0, 2 } },
        { "vt100 unknown set keeps the last", Emulation::Vt100, "\x1b(0\x1b(9q", { { "─" }, 0, 1 } },
        { "vt100 alternate ROM sets", Emulation::Vt100, "\x1b(0q\x1b(2q\x1b(0q\x1b(1q",
            { { "─q─q" }, 0, 4 } },
        { "vt100 DECANM to VT52 and back", Emulation::Vt100,
            "\x1b[?2l\x1bY\x22\x25x\x1b"
            "A\x1b<\x1b[1;1Hy",
            { { "y", "", "     x" }, 0, 1 } },
        { "vt100 VT52 mode with UTF-8 text", Emulation::Vt100,
            "\x1b[?2la\xe9\x1b"
            "Fa\x1b"
            "G",
            { { "aé▒" }, 0, 3 } },
        { "vt100 invalid DECSTBM ignored", Emulation::Vt100, "ab\x1b[3;3rc", { { "abc" }, 0, 3 } },
        { "ansi keeps DECANM out", Emulation::Ansi, "\x1b[?2l\x1bY\x22\x25x", { { "\"%x" }, 0, 3 } },
        { "vt100 REP before any character", Emulation::Vt100, "\x1b[bx\x1b[3b", { { "xxxx" }, 0, 4 } },
        { "vt100 REP beyond the screen", Emulation::Vt100, "\x1b[4;9Hx\x1b[999999999b",
            { { "", "", "", "        xx" }, 3, 9 } },
        { "vt100 seventeen parameters dropped", Emulation::Vt100, "a\x1b[1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1Hb",
            { { "ab" }, 0, 2 } },
        { "vt100 strings show nothing", Emulation::Vt100,
            "a\x1bP1;2|xyz\x1b\\b\x1b]0;title\x07"
            "c\x1b_apc\x1b\\d\x1b]2;cut\x1b[1Ce",
            { { "abcd e" }, 0, 6 } },
    };
    return cases;
}

void ExpectScreen(const Case& c, const std::vector<std::string>& pieces, const std::string& how)
{
    // A new harness for every call, so no mode, character set or half-read sequence can carry over
    // from one case to the next.
    ScreenHarness h(c.emulation);
    for (const auto& piece : pieces)
        h.screen.Feed(piece);
    // Compares the whole screen as one text, so a failure prints all rows and the cursor, along
    // with the way the input was split.
    EXPECT_EQ(h.Dump(), ScreenHarness::Expected(c.expected, h.screen.Rows())) << c.name << " (" << how << ")";
}

TEST(TerminalScreen, TableOfInputsAndScreens)
{
    // The braces make a list with a single piece, so the input arrives in one Feed call.
    for (const Case& c : Cases())
        ExpectScreen(c, { c.input }, "whole");
}

// The screen may not depend on where one read of the port ends and the next begins.
TEST(TerminalScreen, SameScreenWhateverTheSplit)
{
    for (const Case& c : Cases()) {
        // Starts at 1 because the test above covers the unsplit input. The five bytes of "hello"
        // give four splits. Cutting "\x1b[2J" after the ESC checks that the screen remembers an
        // unfinished sequence until the next Feed.
        for (std::size_t at = 1; at < c.input.size(); ++at)
            ExpectScreen(c, { c.input.substr(0, at), c.input.substr(at) }, "split at " + std::to_string(at));
        std::vector<std::string> bytes;
        // Builds strings of length 1 from a count and a character, which also keeps a NUL byte as
        // a piece of its own.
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
    // Reports count rows and columns from 1: after "ab" the cursor is at row 0, column 2, and the
    // answer says 1;3. In origin mode the position is relative to the scrolling region, so 2;3
    // inside region 5 to 10 is reported as 2;3 and not 6;3. An empty answer means the screen must
    // stay silent, as for a DCS request that has no terminator yet. Where an input holds two
    // requests, the expected text is both answers in order.
    const std::vector<Answer> table = {
        { Emulation::Vt100, "\x1b[c", "\x1b[?1;2c" }, // device attributes
        { Emulation::Vt100, "\x1b[3;5H\x1b[6n", "\x1b[3;5R" }, // cursor position report
        { Emulation::Ansi, "ab\x1b[6n", "\x1b[1;3R" },
        { Emulation::Vt52, "\x1bZ", "\x1b/Z" }, // identify
        { Emulation::Vt52, "\x1b[c", "" },
        { Emulation::Tty, "\x1b[c\x1bZ", "" },
        { Emulation::None, "\x1b[6n", "" },
        // reports a VT100 gives and libvterm 0.1.4 does not, or not so
        { Emulation::Vt100, "\x1b[5;10r\x1b[?6h\x1b[2;3H\x1b[6n", "\x1b[2;3R" }, // origin mode
        { Emulation::Vt100, "\x1b[5;10r\x1b[2;3H\x1b[?6n", "\x1b[?2;3R" },
        { Emulation::Vt100, "\x1b[x", "\x1b[2;1;1;128;128;1;0x" }, // DECREQTPARM
        { Emulation::Vt100, "\x1b[1x", "\x1b[3;1;1;128;128;1;0x" },
        { Emulation::Vt100, "\x1b[2x", "" },
        { Emulation::Vt100, "\x1bZ", "\x1b[?1;2c" }, // DECID
        { Emulation::Vt100, "\x1bP$qm\x1b\\", "\x1bP1$r0m\x1b\\" }, // DECRQSS
        { Emulation::Vt100, "\x1b[1;4;31;42m\x1bP$qm\x1b\\", "\x1bP1$r0;1;4;31;42m\x1b\\" },
        { Emulation::Ansi, "\x1b[2;3r\x1bP$qr\x1b\\", "\x1bP1$r2;3r\x1b\\" },
        { Emulation::Vt100, "\x1bP$q\"p\x1b\\", "\x1bP0$r\x1b\\" },
        { Emulation::Vt100, "\x1bP$qm", "" }, // unfinished
        { Emulation::Vt100, "\x1b[?2l\x1bZ\x1b<\x1b[c", "\x1b/Z\x1b[?1;2c" }, // VT52 mode and back
        { Emulation::Ansi, "\x1b[?2l\x1bZ", "\x1b[?1;2c" },
    };
    for (const auto& a : table) {
        // Starts at 0, so the first round feeds an empty piece and then the whole input. The later
        // rounds check that a request cut in two is answered once and not twice.
        for (std::size_t at = 0; at < a.input.size(); ++at) {
            ScreenHarness h(a.emulation);
            h.screen.Feed(a.input.substr(0, at));
            h.screen.Feed(a.input.substr(at));
            EXPECT_EQ(h.answers, a.answer) << static_cast<int>(a.emulation) << " split at " << at;
        }
    }
}

TEST(TerminalScreen, BellRingsWhereTheEmulationHasIt)
{
    // These four ring once and are run in one loop. None is tested apart, because it shows the
    // byte as the text <BEL> instead of ringing.
    for (Emulation e : { Emulation::Tty, Emulation::Ansi, Emulation::Vt100, Emulation::Vt52 }) {
        ScreenHarness h(e);
        h.screen.Feed("a\x07");
        EXPECT_EQ(h.bells, 1) << static_cast<int>(e);
    }
    ScreenHarness none(Emulation::None);
    none.screen.Feed("a\x07");
    EXPECT_EQ(none.bells, 0);
}

TEST(TerminalScreen, KeysInTheCodesOfTheEmulation)
{
    using Key = CTerminalScreen::Key;
    struct KeyCase {
        Emulation emulation;
        std::string received; // what the line set before the key
        Key key;
        std::string sent;
    };
    // Modes that the line sets change what a key sends, but just where the emulation knows them:
    // "\x1b[?1h" turns Up into ESC O A on a VT100, while ANSI still sends ESC [ B for Down. Keys
    // without a code in an emulation give an empty string. The last row sets the application
    // keypad in ANSI mode, clears it in VT52 mode and returns, which shows that both modes share
    // one keypad setting.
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
        { Emulation::Vt100, "", Key::Home, "\x1b[H" },
        { Emulation::Vt100, "\x1b[?1h", Key::End, "\x1bOF" },
        { Emulation::Vt100, "", Key::PageUp, "\x1b[5~" },
        { Emulation::Vt100, "", Key::PageDown, "\x1b[6~" },
        { Emulation::Ansi, "", Key::Insert, "\x1b[2~" },
        { Emulation::Ansi, "", Key::Delete, "\x1b[3~" },
        { Emulation::Vt52, "", Key::Delete, "\x7f" },
        { Emulation::Tty, "", Key::Home, "" },
        { Emulation::Vt100, "", Key::Enter, "\r" },
        { Emulation::Vt100, "\x1b[20h", Key::Enter, "\r\n" }, // newline mode
        { Emulation::Ansi, "\x1b[20h", Key::Enter, "\r" },
        { Emulation::Vt100, "\x1b[?2l", Key::Up,
            "\x1b"
            "A" }, // VT52 mode
        { Emulation::Vt100, "\x1b[?2l\x1b=", Key::Kp5, "\x1b?u" },
        { Emulation::Vt100, "\x1b=\x1b[?2l\x1b>\x1b<", Key::Kp5, "5" },
    };
    for (const auto& k : table) {
        ScreenHarness h(k.emulation);
        // The mode has to be fed before the key is asked for, since KeyBytes answers from the
        // screen's current state.
        h.screen.Feed(k.received);
        EXPECT_EQ(h.screen.KeyBytes(k.key), k.sent)
            << static_cast<int>(k.emulation) << " after " << k.received;
        // KeyBytes returns the code to its caller. Sending it through OnScreenAnswer as well would
        // put it on the line twice.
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
    // Counts the rows that ever scrolled off, 27 here, and not the 20 that are still kept.
    EXPECT_EQ(h.screen.ScrolledRows(), 27u);

    h.screen.SetScrollBackLimit(5);
    EXPECT_EQ(h.screen.ScrollBackCount(), 5);
    EXPECT_EQ(h.screen.LineText(-5), "line 22");
    h.screen.SetScrollBackLimit(0);
    // The cursor is on the bottom row, so this line end pushes another row off the screen, and
    // with a limit of 0 it must not be stored.
    h.screen.Feed("x\r\n");
    EXPECT_EQ(h.screen.ScrollBackCount(), 0);
}

TEST(TerminalScreen, ColoursAndAttributesReachTheCells)
{
    ScreenHarness h(Emulation::Vt100);
    h.screen.Feed("\x1b[1;4;31;42mA\x1b[0;7mB\x1b[0mC");
    const CTermCell a = h.screen.Cell(0, 0);
    EXPECT_TRUE(a.bold && a.underline);
    EXPECT_FALSE(a.fgDefault || a.bgDefault);
    // Compares the two colours with each other instead of with fixed values, so the test does not
    // depend on the palette.
    EXPECT_NE(a.fg, a.bg);
    // The 0 in "0;7" first clears what A had, so B is reversed without its colours or underline.
    EXPECT_TRUE(h.screen.Cell(0, 1).reverse);
    EXPECT_TRUE(h.screen.Cell(0, 2).fgDefault && h.screen.Cell(0, 2).bgDefault);
}

// A new size is a new screen; VT52 addresses follow it.
TEST(TerminalScreen, ResizeStartsABlankScreenOfTheNewSize)
{
    // Starts at the harness size of 4 rows by 10 columns and then changes to 6 by 5. The old text
    // is dropped, not wrapped to the new width, and the cursor returns to the top left.
    ScreenHarness h(Emulation::Vt52);
    h.screen.Feed("abcdefgh");
    h.screen.SetSize(6, 5);
    EXPECT_EQ(h.Dump(), ScreenHarness::Expected({ {}, 0, 0 }, 6));
    // \x25 - 0x20 = 5 and \x20 - 0x20 = 0. On the 4-row screen this row would be out of range and
    // the cursor would keep its old one.
    h.screen.Feed("\x1bY\x25\x20z"); // row 5 exists only on the new screen
    EXPECT_EQ(h.screen.CursorRow(), 5);
    EXPECT_EQ(h.screen.LineText(5), "z");
}

// DECCOLM gives a VT100 a cleared screen of 132 or 80 columns, with the modes it had; ANSI keeps its size.
TEST(TerminalScreen, DeccolmResizesAVt100Screen)
{
    struct Listener : ScreenHarness {
        using ScreenHarness::ScreenHarness;
        // Counts the resizes that the received bytes cause. ScreenHarness can do without this
        // override, so the listener interface does not force it on every listener.
        void OnScreenResized() override { ++resized; }
        int resized = 0;
    };
    Listener h(Emulation::Vt100, 24, 80);
    // Sets a scrolling region, origin mode, no wrapping and a bold red pen before the switch to
    // 132 columns, so that the checks below can tell which of them survive it.
    h.screen.Feed("text\x1b[5;10r\x1b[?6h\x1b[?7l\x1b[1;31m\x1b[?3h");
    EXPECT_EQ(h.screen.Columns(), 132);
    EXPECT_EQ(h.resized, 1);
    EXPECT_EQ(h.screen.LineText(0), "");
    // With origin mode on, home is the top of the region. Had region 5 to 10 survived, the cursor
    // would be on row 4.
    EXPECT_EQ(h.screen.CursorRow(), 0) << "the scrolling region is the whole screen again";
    h.screen.Feed("\x1b[1;130H12345\x1b[6n");
    // Text starts at column 129, counted from 0. The 1 and 2 fill columns 129 and 130, and 3, 4
    // and 5 all land in column 131, where the last one stays, hence "125".
    EXPECT_EQ(h.screen.LineText(0), std::string(129, ' ') + "125") << "no wrap, origin mode kept";
    EXPECT_FALSE(h.screen.Cell(0, 129).fgDefault) << "the pen is kept";
    EXPECT_EQ(h.answers, "\x1b[1;132R");
    // Going back to 80 columns is a resize of its own and is reported a second time.
    h.screen.Feed("\x1b[?3l");
    EXPECT_EQ(h.screen.Columns(), 80);
    EXPECT_EQ(h.resized, 2);

    Listener ansi(Emulation::Ansi, 24, 80);
    ansi.screen.Feed("text\x1b[?3h");
    EXPECT_EQ(ansi.screen.Columns(), 80);
    EXPECT_EQ(ansi.screen.LineText(0), "text");
}

TEST(TerminalScreen, DoubleSizeLinesAreKnownPerRow)
{
    using Size = CTerminalScreen::LineSize;
    ScreenHarness h(Emulation::Vt100, 5, 10);
    // The size sequence applies to the row the cursor is on, so it is sent before the line end.
    // The last row is made double width and then single again, which shows that ESC # 5 undoes ESC
    // # 6.
    h.screen.Feed("\x1b#6wide\r\n\x1b#3top\r\n\x1b#4bot\r\nplain\r\n\x1b#6\x1b#5");
    EXPECT_EQ(h.screen.RowSize(0), Size::DoubleWidth);
    EXPECT_EQ(h.screen.RowSize(1), Size::DoubleTop);
    EXPECT_EQ(h.screen.RowSize(2), Size::DoubleBottom);
    EXPECT_EQ(h.screen.RowSize(3), Size::Single);
    EXPECT_EQ(h.screen.RowSize(4), Size::Single);
    ScreenHarness wide(Emulation::Vt100, 3, 10);
    // Ten columns hold five double-width characters, so the wrap comes after "abcde" and not at
    // column 10.
    wide.screen.Feed("\x1b#6abcdefg");
    EXPECT_EQ(wide.screen.LineText(0), "abcde") << "a double-width row holds half the columns";
    EXPECT_EQ(wide.screen.LineText(1), "fg");
}

// The names of control bytes in None are grey; what was received as text keeps the default colour.
TEST(TerminalScreen, NoneDimsTheControlNames)
{
    ScreenHarness h(Emulation::None, 2, 20);
    // The row reads a<CR><ESC>[1mb: <CR> fills columns 1 to 4, <ESC> columns 5 to 9, the [ is at
    // 10 and the b at 13. The columns checked below come from this.
    h.screen.Feed("a\r\x1b[1mb");
    EXPECT_TRUE(h.screen.Cell(0, 0).fgDefault);
    EXPECT_FALSE(h.screen.Cell(0, 1).fgDefault);
    EXPECT_FALSE(h.screen.Cell(0, 5).fgDefault);
    EXPECT_FALSE(h.screen.Cell(0, 9).fgDefault);
    EXPECT_TRUE(h.screen.Cell(0, 10).fgDefault) << "the [ after <ESC>";
    EXPECT_FALSE(h.screen.Cell(0, 13).bold) << "received sequences do not act";
}

std::size_t ResidentBytes()
{
    // The second number in statm is the resident size in pages, which is why it is multiplied by
    // the page size. The result is 0 if the file cannot be opened or parsed.
    long pages = 0;
    long resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return static_cast<std::size_t>(resident) * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// Every hostile input in every emulation, whole, byte by byte and at random splits with resizes between
// them: each ends (a hang times the test out), the cursor stays on the screen, and running the table
// again and again does not make the process hold more memory.
TEST(TerminalScreen, NoBytesFromTheLineHangOrCrashTheScreen)
{
    const auto inputs = vtest::HostileInputs();
    // A fixed seed makes a failing split or resize come up again on the next run. The generator is
    // shared by all rounds, so later rounds use other splits.
    std::mt19937 random(7);
    // The ASSERT macros below return from this lambda and not from the test, so a failure ends the
    // current run of the table while the following runs still start.
    const auto runTable = [&] {
        for (int e = 0; e <= 4; ++e) {
            for (const std::string& input : inputs) {
                for (int how = 0; how < 3; ++how) {
                    ScreenHarness h(static_cast<Emulation>(e), 24, 80);
                    for (std::size_t at = 0; at < input.size();) {
                        // Mode 0 feeds everything at once, mode 1 single bytes, and mode 2 pieces
                        // of 1 to 300 bytes. A piece may reach past the end: substr then takes
                        // what is left, and the loop stops because at has passed the size.
                        const std::size_t n = how == 0 ? input.size() : how == 1 ? 1 : 1 + random() % 300;
                        h.screen.Feed(std::string_view(input).substr(at, n));
                        at += n;
                        // Just the random mode resizes, after about one piece in eight, to 10 to
                        // 60 rows and 40 to 132 columns. This can happen in the middle of a
                        // sequence, so unfinished input meets a screen of another size.
                        if (how == 2 && random() % 8 == 0)
                            h.screen.SetSize(
                                10 + static_cast<int>(random() % 51), 40 + static_cast<int>(random() % 93));
                        // Checked after every piece and not just at the end, because a position
                        // outside the screen could be corrected again by later bytes.
                        ASSERT_GE(h.screen.CursorRow(), 0);
                        ASSERT_LT(h.screen.CursorRow(), h.screen.Rows()) << e << " " << input.substr(0, 40);
                        ASSERT_LT(h.screen.CursorColumn(), h.screen.Columns())
                            << e << " " << input.substr(0, 40);
                    }
                    // CAN and ST end a sequence or string that the input left open, and the cursor
                    // is then sent home, so the screen must still accept ordinary input after the
                    // hostile bytes.
                    h.screen.Feed("\x18\x1b\\\x1b[H");
                    // Limits what one input can make the screen send back, so that a short request
                    // cannot cause a flood of replies.
                    ASSERT_LE(h.answers.size(), 4096u) << e << " " << input.substr(0, 40);
                }
            }
        }
    };
    // The first run comes before the measurement, so that buffers allocated once and then reused
    // do not count as growth. The three runs after it must fit in the allowance.
    runTable();
    const std::size_t before = ResidentBytes();
    for (int round = 0; round < 3; ++round)
        runTable();
    // Sanitizer builds keep freed memory in quarantine for a while; there only a runaway counts.
    const std::size_t allowed = vtest::kSlowdown == 1 ? 16u << 20 : 512u << 20;
    EXPECT_LT(ResidentBytes(), before + allowed) << "memory grew with the inputs";
}

// Sequences that leave a scroll region, a saved cursor or line attributes behind, then a smaller
// screen: what follows stays on the screen.
TEST(TerminalScreen, ShrinkingAfterMarginsAndSavedCursorIsSafe)
{
    ScreenHarness h(Emulation::Vt100, 15, 87);
    // On 15 rows the request for row 20 stops at the last one, so the cursor is saved near row 14,
    // column 79, far outside the 2 by 35 screen that follows.
    h.screen.Feed("\x1b[4;12r\x1b[20;80H\x1b"
                  "7\x1b#6");
    h.screen.SetSize(2, 35);
    // The three line feeds move the cursor down to row 1. ESC 8 must then take it to the top left
    // and not to the position saved on the larger screen, which is why x is expected in row 0,
    // column 0.
    h.screen.Feed("\n\n\n\x1b"
                  "8\x1b#6x\r\ny");
    EXPECT_EQ(h.Dump(), ScreenHarness::Expected({ { "x", "y" }, 1, 1 }, 2));
}

} // namespace

namespace {

// The whole state a reader of the screen can see: every cell of the screen and the scroll-back, the
// cursor, and the rows counted as scrolled.
std::string State(const CTerminalScreen& s)
{
    std::string out;
    // Begins at the oldest scroll-back row, whose index is negative, so rows lost or kept wrongly
    // there are found as well as differences on the visible screen.
    for (int line = -s.ScrollBackCount(); line < s.Rows(); ++line) {
        out += std::to_string(line) + ":";
        for (int col = 0; col < s.Columns(); ++col) {
            const CTermCell c = s.Cell(line, col);
            // A colour is written just when it is not the default, marked f for the foreground and
            // k for the background, so a default and an explicit colour of the same value still
            // differ. A bold A in default colours gives "65b,".
            out += std::to_string(static_cast<unsigned>(c.ch)) + (c.bold ? "b" : "") + (c.reverse ? "r" : "")
                + (c.fgDefault ? "" : "f" + std::to_string(c.fg))
                + (c.bgDefault ? "" : "k" + std::to_string(c.bg)) + ",";
        }
        out += "\n";
    }
    return out + "cursor " + std::to_string(s.CursorRow()) + "," + std::to_string(s.CursorColumn())
        + " scrolled " + std::to_string(s.ScrolledRows());
}

// A flood of lines as instruments and hosts send them, with bursts of plain lines between sequences
// that change how lines land: scrolling regions, the alternate screen, character sets, wrapping,
// insert and newline modes, colours, an unfinished CSI or OSC, tabs and non-ASCII bytes.
std::string MixedFlood(std::mt19937& random, int cols)
{
    // Some entries are left unfinished on purpose, such as "\x1b[" and "\x1b]0;title". They take
    // in the first characters of the next burst, so the flood may not be treated as plain lines
    // from there on.
    static const char* const kSequences[] = { "\x1bH", "\x1b[3g", "\x1b[g",
        "\x1b"
        "c",
        "\x1b(0\x0e", "\x0f", "\x1b[2;5r", "\x1b[r", "\x1b[1;4r", "\x1b[?1049h", "\x1b[?1049l", "\x1b(0",
        "\x1b(B", "\x1b[?7l", "\x1b[?7h", "\x1b[4h", "\x1b[4l", "\x1b[20h", "\x1b[20l", "\x1b[31;1m",
        "\x1b[0m", "\x1b[7m", "\x1b[3;3H", "\x1b[K", "\x1b[", "\x1b]0;title", "\a", "\t", "\b", "\xe9\r\n",
        "\x1b[?6h", "\x1b[?6l", "\x1b[5S", "\n", "\r", "\x1b", "\x1b[?3h", "\x1b[?3l" };
    std::string out;
    for (int burst = 0; burst < 40; ++burst) {
        // Up to 199 lines between two sequences, which is well beyond the tallest screen and
        // scroll-back used below, so in a long burst many lines disappear before anyone could see
        // them.
        const int lines = static_cast<int>(random() % 200);
        const bool same = random() % 3 == 0;
        const bool digits = random() % 4 == 0;
        std::string line;
        for (int i = 0; i < lines; ++i) {
            // In a burst of equal lines the text is made once, for i = 0, and then repeated.
            // Otherwise every line is new.
            if (!same || i == 0) {
                line.clear();
                // Lengths go from 0 to cols + 3, so there are empty lines, lines that fill the row
                // exactly and lines that wrap onto the next one.
                const int length = static_cast<int>(random() % static_cast<unsigned>(cols + 4));
                for (int k = 0; k < length; ++k) {
                    line += digits ? static_cast<char>('0' + random() % 10)
                                   : static_cast<char>(0x20 + random() % 95);
                    // TAB, BS and BEL, which instrument lines carry too.
                    if (random() % 16 == 0)
                        line += "\t\t\b\a"[random() % 4];
                }
            }
            out += line;
            // About one line in ten is followed by an extra line feed, so line ends do not map one
            // to one onto lines of text.
            out += random() % 10 == 0 ? "\r\n\n" : "\r\n";
        }
        out += kSequences[random() % std::size(kSequences)];
    }
    return out;
}

} // namespace

// Leaving out what a flood scrolls out of sight must leave exactly the state that interpreting every
// line leaves, however the flood is mixed and split.
TEST(TerminalScreen, ShortenedFloodLeavesTheSameScreenAsEveryLine)
{
    struct Size {
        int rows, cols, scrollBack;
    };
    std::uint64_t leftOut = 0;
    // Small and ordinary screens with short scroll-backs, so that lines drop out of sight soon.
    // With two emulations and twelve seeds this makes 72 floods.
    for (const Size size : { Size { 6, 20, 5 }, Size { 24, 80, 20 }, Size { 3, 12, 1 } }) {
        for (const Emulation emulation : { Emulation::Ansi, Emulation::Vt100 }) {
            for (unsigned seed = 1; seed <= 12; ++seed) {
                std::mt19937 random(seed);
                const std::string flood = MixedFlood(random, size.cols);
                ScreenHarness shortened(emulation, size.rows, size.cols);
                ScreenHarness whole(emulation, size.rows, size.cols);
                shortened.screen.SetScrollBackLimit(size.scrollBack);
                whole.screen.SetScrollBackLimit(size.scrollBack);
                // This screen is the reference: with the shortcut off it interprets every line.
                // Apart from this setting both screens are prepared in the same way.
                whole.screen.SetFloodShortcut(false);
                for (std::size_t at = 0; at < flood.size();) {
                    // Pieces of 1 to 20000 bytes, cut to what is left. Both screens must get the
                    // same pieces, since their states are compared after each one.
                    const std::size_t n = std::min<std::size_t>(flood.size() - at, 1 + random() % 20000);
                    shortened.screen.Feed(std::string_view(flood).substr(at, n));
                    whole.screen.Feed(std::string_view(flood).substr(at, n));
                    at += n;
                    // Compares inside the flood as well, so a difference that a later clear or
                    // reset would hide is still caught, and the byte offset tells where it first
                    // appeared.
                    ASSERT_EQ(State(shortened.screen), State(whole.screen))
                        << "seed " << seed << ", " << size.rows << "x" << size.cols << ", after byte " << at;
                }
                // Random text after an unfinished "\x1b[" can complete a request, as with a c, and
                // leaving out lines must not lose or repeat the reply.
                EXPECT_EQ(shortened.answers, whole.answers);
                leftOut += shortened.screen.LinesLeftOut();
            }
        }
    }
    // The comparison means something only if lines were left out.
    EXPECT_GT(leftOut, 10000u);
}
