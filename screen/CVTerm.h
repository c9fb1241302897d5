// CVTerm: the one wrapper of libvterm (coded to its 0.1.4 API): a screen of cells that interprets
// ANSI / VT100 sequences written to it in UTF-8, and encodes the keys whose codes depend on its modes.
// Everything written passes CVTermGuard first, which keeps from libvterm what that version mishandles
// and does what it does not do as a VT100 does.
//
// Errors: none; malformed sequences are data, which are dropped and interpretation goes on.
//
// Threads: one thread (the window's). Listener calls happen inside Write, SetSize and Key, never later.
#pragma once

#include "screen/CVTermGuard.h"
#include "screen/TermCell.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

class IVTermListener {
public:
    virtual ~IVTermListener() = default;
    // Rows first..last-1 changed (contents, or moved by a scroll).
    virtual void OnVTermDamage(int firstRow, int endRow) = 0;
    // The top row left the screen upwards (only while scroll-back is kept).
    virtual void OnVTermScrollOut() = 0;
    // Bytes the terminal answers on its own (device attributes, cursor position report, ...).
    virtual void OnVTermOutput(std::string_view bytes) = 0;
    virtual void OnVTermBell() = 0;
    // The line changed the screen's width (DECCOLM); the screen is blank.
    virtual void OnVTermResized() = 0;
};

class CVTerm {
public:
    enum class Key {
        Up,
        Down,
        Right,
        Left,
        Kp0,
        Kp1,
        Kp2,
        Kp3,
        Kp4,
        Kp5,
        Kp6,
        Kp7,
        Kp8,
        Kp9,
        KpPeriod,
        KpEnter,
        KpMinus,
        Home,
        End,
        PageUp,
        PageDown,
        Insert,
        Delete,
        Enter
    };
    // How a screen row is drawn (DECSWL, DECDWL, DECDHL): cells of one or two widths, or the top or bottom
    // half of a line of double size. A double-width row holds half the columns.
    enum class LineSize { Single, DoubleWidth, DoubleTop, DoubleBottom };

    // rows and cols must be at least 1.
    CVTerm(int rows, int cols, IVTermListener* listener);
    ~CVTerm();
    CVTerm(const CVTerm&) = delete;
    CVTerm& operator=(const CVTerm&) = delete;

    // Interprets UTF-8 text with its control characters and escape sequences, then reports the damage.
    void Write(std::string_view utf8);
    // A blank screen of the new size in the initial modes; the scroll-back is kept.
    void SetSize(int rows, int cols);
    int Rows() const { return m_nRows; }
    int Columns() const { return m_nCols; }

    // row runs from -ScrollBackCount() (the oldest row kept above the screen) to Rows() - 1; cells outside
    // the screen and its scroll-back are blank.
    CTermCell Cell(int row, int col) const;
    // Rows kept above the screen, the newest last; 0 keeps none (and spares a flood their copies).
    void SetScrollBackLimit(int rows);
    int ScrollBackLimit() const;
    int ScrollBackCount() const;
    int CursorRow() const;
    int CursorColumn() const;
    bool CursorVisible() const { return m_bCursorVisible; }
    // Single for rows outside the screen.
    LineSize RowSize(int row) const;

    // DECANM and DECCOLM act (the VT100 emulation).
    void SetVt100(bool on) { m_guard.SetVt100(on); }
    // In the VT52 mode of a VT100 (DECANM reset, no ESC < since).
    bool Vt52Mode() const { return m_guard.Vt52Mode(); }
    bool Vt52AlternateKeypad() const { return m_guard.Vt52AlternateKeypad(); }
    // The tab stops are every 8 columns (none was set or cleared since the screen was made).
    bool DefaultTabStops() const { return m_guard.DefaultTabStops(); }

    // The bytes a key sends in the terminal's present modes (cursor keys: normal or application mode,
    // keypad: numeric or application mode).
    std::string KeyBytes(Key key);

    // libvterm's objects and its C callbacks, out of sight of every other file.
    struct Impl;

private:
    void Open();

    std::unique_ptr<Impl> m_p;
    int m_nRows;
    int m_nCols;
    bool m_bCursorVisible = true;
    CVTermGuard m_guard;
};
