// CTerminalScreen: the terminal screen without a window. It interprets the bytes of the line in one of
// the five emulations, keeps the screen and its scroll-back, encodes the keys of the active emulation
// and produces the terminal's answers.
//
// Errors: none. Malformed or unknown sequences are data: they are dropped and interpretation goes on.
//
// Floods: in ANSI and VT100, a long run of plain lines (printable characters, TAB, BS and BEL that keep
// to one row, then CR LF; TAB only while the tab stops are every 8 columns) that scrolls the screen is
// shown by interpreting only its last lines, as many as the screen and the scroll-back hold: the lines
// before them would have scrolled out of both anyway (their bells ring once). The run is left out only
// after its first line has shown that it scrolls a region at the top of the screen into the scroll-back
// and prints as it reads, so the screen, the scroll-back, the cursor and ScrolledRows end up exactly as
// if every line had been interpreted.
//
// Threads: one thread (the window's). Listener calls happen inside Feed, Clear and SetSize.
#pragma once

#include "screen/CVTerm.h"
#include "screen/CVt52Translator.h"

#include <cstdint>
#include <string>
#include <string_view>

enum class Emulation { None = 0, Tty = 1, Ansi = 2, Vt52 = 3, Vt100 = 4 };

class ITerminalScreenListener {
public:
    virtual ~ITerminalScreenListener() = default;
    // The screen, the cursor or the scroll-back changed; called at most once per Feed.
    virtual void OnScreenChanged() = 0;
    // Bytes the terminal sends back to the line: device attributes, cursor position report, VT52 identify.
    virtual void OnScreenAnswer(const std::string& bytes) = 0;
    virtual void OnScreenBell() = 0;
    // The line changed the number of columns (DECCOLM in VT100); the screen is blank.
    virtual void OnScreenResized() { }
};

class CTerminalScreen : private IVTermListener {
public:
    using Key = CVTerm::Key;

    explicit CTerminalScreen(ITerminalScreenListener* listener, int rows = 24, int cols = 80);

    void SetEmulation(Emulation emulation);
    Emulation GetEmulation() const { return m_emulation; }
    // A blank screen of the new size (rows and cols at least 1), the cursor at home; the scroll-back stays.
    void SetSize(int rows, int cols);
    void SetScrollBackLimit(int rows) { m_vterm.SetScrollBackLimit(rows); }

    // Interprets received bytes (Windows-1252 characters) in the active emulation.
    void Feed(std::string_view bytes);
    // Clears the screen whatever the emulation; the cursor stays where it is.
    void Clear();

    int Rows() const { return m_vterm.Rows(); }
    int Columns() const { return m_vterm.Columns(); }
    int ScrollBackCount() const { return m_vterm.ScrollBackCount(); }
    // line runs from -ScrollBackCount() (the oldest row of the scroll-back) to Rows() - 1.
    CTermCell Cell(int line, int col) const { return m_vterm.Cell(line, col); }
    // The characters of a line in UTF-8, blanks at its end left out.
    std::string LineText(int line) const;
    int CursorRow() const { return m_vterm.CursorRow(); }
    int CursorColumn() const { return m_vterm.CursorColumn(); }
    bool CursorVisible() const { return m_vterm.CursorVisible(); }
    using LineSize = CVTerm::LineSize;
    // How row `line` of the screen is drawn; rows of the scroll-back are single.
    LineSize RowSize(int line) const { return m_vterm.RowSize(line); }
    // Rows that left the top of the screen into the scroll-back since the screen was made (a selection
    // follows its text). Without scroll-back nothing is kept and nothing counted.
    std::uint64_t ScrolledRows() const { return m_nScrolled; }

    // The code a key sends in the active emulation: VT100 in the cursor and keypad modes that the line
    // set (Enter CR LF in newline mode; VT52 keys in VT52 mode), ANSI in normal mode, VT52 ESC A to D and
    // its alternate keypad. Home, End, Page Up, Page Down, Insert and Delete have their VT220 codes in
    // ANSI and VT100; elsewhere only Delete sends, as DEL. A key without a code of its own (TTY and None
    // cursor keys) gives an empty string; a keypad key in numeric mode gives its character.
    std::string KeyBytes(Key key);

    // Whether long runs of plain lines are shortened (on unless a test compares with every line).
    void SetFloodShortcut(bool on) { m_bFloodShortcut = on; }
    // Plain lines left out so far.
    std::uint64_t LinesLeftOut() const { return m_nLeftOut; }

private:
    void OnVTermDamage(int firstRow, int endRow) override;
    void OnVTermScrollOut() override;
    void OnVTermOutput(std::string_view bytes) override;
    void OnVTermBell() override;
    void OnVTermResized() override;
    void Write(std::string_view utf8);
    // Write, leaving out what a flood of plain lines scrolls out of sight (see above).
    void WriteScrolling(std::string_view utf8);

    ITerminalScreenListener* m_pListener;
    CVTerm m_vterm;
    CVt52Translator m_vt52;
    Emulation m_emulation = Emulation::Ansi;
    std::string m_strBuffer; // translated input, kept to reuse its memory
    std::string m_strAnswer;
    std::string m_strLineText; // what a plain line leaves on its row
    std::uint64_t m_nScrolled = 0;
    std::uint64_t m_nLeftOut = 0;
    bool m_bChanged = false;
    bool m_bFloodShortcut = true;
};
