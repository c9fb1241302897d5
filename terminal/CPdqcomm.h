// CPdqcomm: the terminal control, a Qt widget that shows a terminal screen (CTerminalScreen) in one of
// the five emulations, takes its settings by dispatch id, and sends typed keys, pasted text and the
// terminal's answers to its client.
//
// Errors: SetProperty returns FALSE for an unknown id, a value of the wrong kind or an emulation outside
// 0 to 4. Row and column counts are held to 1..kMaxRows and 1..kMaxColumns, so a damaged driver cannot
// ask for a screen of no cells or of billions.
//
// Threads: the window's thread only.
//
// Painting: a change of the screen asks for a repaint, and repaints are spaced by at least one refresh
// period of the display, however many bytes arrive in between; a flood never paints once per write.
// Every cell is drawn at its place in the grid (the cell width is the glyphs' advance rounded up, and
// text is spaced to it), so every column shows and the cursor, selection and mouse meet the cell they
// name whatever the font, its size and the display's scale. Double-width and double-height rows are
// drawn at twice the size.
#pragma once

#include "comm/TerminalControl.h"
#include "screen/CTerminalScreen.h"
#include "terminal/TerminalClient.h"

#include <QElapsedTimer>
#include <QFont>
#include <QTimer>
#include <QVariant>
#include <QWidget>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class QPainter;
class QScrollBar;

class CPdqcomm : public QWidget, public ITerminalControl, private ITerminalScreenListener {
    Q_OBJECT

public:
    static constexpr int kControlId = 3047; // the control of a terminal window
    static constexpr int kMaxRows = 256;
    static constexpr int kMaxColumns = 512;
    static constexpr int kMargin = 2; // pixels around the character cells
    static constexpr int kMaxScrollBackLines = 100000;

    // The control's id is its object name.
    explicit CPdqcomm(QWidget* parent = nullptr, int id = kControlId);
    ~CPdqcomm() override;

    // ---- Settings ------------------------------------------------------------------------------------
    // Numbers may come as I2, I4 or BOOL whatever the id's own type; the font and the text input take BSTR.
    // Every accepted setting is announced by PropertySet.
    BOOL SetProperty(DISPID id, const CPropertyValue& value) override;
    // Text as received (and the local echo), shown as the emulation interprets it, whatever it holds.
    // The text input (dispatch id 34) goes here too, except that the setup's clearing text "ESC [2J"
    // given there clears the screen in every emulation.
    void SetText(const CString& text);
    // IEchoSink: the local echo of typed characters, shown as if received.
    void Echo(const CString& text) override { SetText(text); }

    int GetRows() const { return m_screen.Rows(); }
    int GetColumns() const { return m_screen.Columns(); }
    Emulation GetEmulation() const { return m_screen.GetEmulation(); }
    int GetScrollBack() const { return m_nScrollBack; }
    // A longer history than the driver's (the profile's Settings/ScrollBackLines): while the driver keeps
    // a scroll-back, at least this many rows are kept, up to kMaxScrollBackLines.
    void SetScrollBackLines(int rows);
    int ScrollBackLines() const { return m_nScrollBackLines; }
    bool GetBlockCursor() const { return m_bBlockCursor; }
    bool GetEcho() const { return m_bEcho; }
    const CString& GetFontName() const { return m_strFontName; }
    const QFont& GetFont() const { return m_font; }

    // The area of the character cells and the margin around them, without the scroll bar: the client
    // rectangle from which the terminal frame's size is worked out.
    QSize ClientSize() const;
    QSize sizeHint() const override;
    // The size of one character cell in pixels.
    QSize CellSize() const { return { m_nCellWidth, m_nCellHeight }; }
    // The shortest time between two repaints: one refresh period of the display.
    int RefreshPeriodMs() const { return m_nRefreshMs; }

    // ---- Output --------------------------------------------------------------------------------------
    // The receiver of typed keys, pasted text and answers (null: none). While a client is set, typed keys
    // go to it alone and the control's own echo does not show them; without one, the echo setting decides
    // whether the control shows what is typed.
    void SetClient(ITerminalClient* client) { m_pClient = client; }

    // ---- Screen and selection ------------------------------------------------------------------------
    const CTerminalScreen& Screen() const { return m_screen; }
    // Rows of scroll-back shown above the screen (0: the live screen).
    int ViewOffset() const { return m_nViewOffset; }
    void SetViewOffset(int rows);
    // The selected text, lines joined by "\n", blanks at line ends left out.
    QString SelectedText() const;
    void Copy() const; // to the clipboard
    // Selects the whole history and screen, for Copy.
    void SelectAll();
    void Paste(); // the clipboard's text to the client, line ends as CR

signals:
    // A setting was taken: the dispatch id and its value (qint16, qint32, bool or QByteArray).
    void PropertySet(int dispid, const QVariant& value);
    // BEL was received.
    void Bell();
    // The line changed the screen's size (DECCOLM: 132 or 80 columns); the control has taken its new size
    // (sizeHint), and the window around it may follow. Sent from the event loop after the change.
    void ScreenResized(int rows, int cols);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // A position of the selection: rows counted from the first row the screen ever had, so the selection
    // stays on its text while the screen scrolls.
    struct TextPos {
        std::int64_t row = 0;
        int col = 0;
        auto operator<=>(const TextPos&) const = default;
    };

    void OnScreenChanged() override;
    void OnScreenAnswer(const std::string& bytes) override;
    void OnScreenBell() override;
    void OnScreenResized() override;

    void ApplyFont(const CString& name);
    void ApplyScrollBack();
    void PaintRow(QPainter& painter, int line, QPointF origin, double scaleX);
    void PaintCursor(QPainter& painter);
    // The colours a cell is drawn in: its own, reversed by its attribute and by the selection.
    std::pair<QColor, QColor> CellColours(const CTermCell& cell, bool selected) const;
    // Columns of a row as drawn: halved on double-size rows.
    int CellScale(int line) const;
    void UpdateLayout();
    void UpdateScrollBar();
    void ScheduleRepaint();
    void SendTyped(const CString& chars);
    void SendCode(const CString& bytes);
    TextPos PosAt(const QPoint& point) const;
    int LineOfRow(std::int64_t row) const;
    bool IsSelected(int line, int col) const;
    // The font of a run: bold and italic as asked, spaced so every glyph takes one cell.
    const QFont& RunFont(bool bold, bool italic) const
    {
        return m_runFonts[(bold ? 1 : 0) + (italic ? 2 : 0)];
    }

    CTerminalScreen m_screen;
    ITerminalClient* m_pClient = nullptr;
    QScrollBar* m_pScrollBar = nullptr;
    CString m_strFontName;
    QFont m_font;
    QFont m_runFonts[4]; // plain, bold, italic, bold italic
    int m_nCellWidth = 8;
    int m_nCellHeight = 16;
    int m_nAscent = 12;
    int m_nScrollBack = 0;
    int m_nScrollBackLines = 0;
    bool m_bBlockCursor = false;
    bool m_bEcho = false;
    int m_nViewOffset = 0;

    QTimer m_refreshTimer;
    QElapsedTimer m_sinceLastPaint;
    int m_nRefreshMs = 16;
    bool m_bRepaintAsked = false;

    // Buffers of PaintRow, kept for their memory.
    std::vector<CTermCell> m_rowCells;
    std::vector<bool> m_rowSelected;
    std::u32string m_strRun;

    bool m_bSelecting = false;
    bool m_bHasSelection = false;
    TextPos m_selAnchor;
    TextPos m_selEnd;
};
