// CVt52Translator: the VT52 emulation. It reads the VT52 escape sequences of the line and writes the
// equivalent ANSI sequences for the screen keeper, so one screen serves every emulation.
//
// Errors: none; an escape sequence that VT52 does not know is dropped with its final byte.
//
// In a VT100 (DECANM reset), the same translator runs on text that is UTF-8 already, and ESC < ends it.
//
// Threads: one thread (the window's). A sequence may be split across calls; the state is kept.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

class CVt52Translator {
public:
    // The screen size, for ESC Y addresses outside it.
    void SetSize(int rows, int cols);
    // Back to the ground state and the normal keypad; the size is kept.
    void Reset();

    // The VT52 mode of a VT100: input in UTF-8 (bytes from 0x80 up pass as they are), and ESC < asks
    // for ANSI mode.
    void SetVt100Mode(bool on) { m_bVt100Mode = on; }

    // Appends to `screen` what the screen keeper is to interpret and to `answer` what the terminal sends
    // back to the line (the answer to ESC Z). Returns the bytes taken: all of them, or in VT100 mode those
    // up to an ESC < (AnsiRequested then tells so).
    std::size_t Translate(std::string_view in, std::string& screen, std::string& answer);
    // ESC < ended the last Translate; cleared by the call.
    bool TakeAnsiRequest() { return std::exchange(m_bAnsiRequested, false); }

    // ESC = was received (alternate keypad mode), and no ESC > since.
    bool AlternateKeypad() const { return m_bAlternateKeypad; }
    void SetAlternateKeypad(bool on) { m_bAlternateKeypad = on; }

private:
    enum class State { Ground, Escape, RowWanted, ColumnWanted };

    void Escape(char final, std::string& screen, std::string& answer);
    // Handlers named after the VT52 sequences they carry out.
    static void EscA(std::string& screen); // cursor up
    static void EscB(std::string& screen); // cursor down
    static void EscC(std::string& screen); // cursor right
    static void EscD(std::string& screen); // cursor left
    static void EscF(std::string& screen); // enter graphics mode
    static void EscG(std::string& screen); // exit graphics mode
    static void EscH(std::string& screen); // cursor to home
    static void EscI(std::string& screen); // reverse line feed
    static void EscJ(std::string& screen); // erase to end of screen
    static void EscK(std::string& screen); // erase to end of line
    void EscY(int row, int col, std::string& screen) const; // direct cursor address
    static void EscZ(std::string& answer); // identify
    void EscEquals() { m_bAlternateKeypad = true; } // enter alternate keypad mode
    void EscGreater() { m_bAlternateKeypad = false; } // exit alternate keypad mode

    State m_state = State::Ground;
    int m_nRowByte = 0;
    int m_nRows = 24;
    int m_nCols = 80;
    bool m_bAlternateKeypad = false;
    bool m_bVt100Mode = false;
    bool m_bAnsiRequested = false;
};
