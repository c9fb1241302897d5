// CCommView: what every instrument view needs: the driver's records, the port session (the engine, its
// notifications and what every window on a port does with it), the text of the window (appending,
// saving, opening, printing), typed characters, and the connected state in which the window is
// read-only.
//
// The window's text is a CWindowText: the widget keeps about the last 50,000 lines, older lines move
// to a spool file, so a long session keeps the widget fast and its memory flat while saving, printing,
// copying all and the control-character display still cover every line.
//
// Window > New Window shows the same text in further windows (CNewWindowView): they share this view's
// document, so the text is never copied, and each follows the end of the text on its own.
//
// Threads: the window's thread; the engine's threads reach the window only through its session.
#pragma once

#include "comm/CComm.h"
#include "instrument/CEndFollower.h"
#include "instrument/CWindowText.h"
#include "records/CCommParameter.h"
#include "records/CDriverParameter.h"
#include "records/CFunctionKeysParameter.h"
#include "records/CTerminalParameter.h"
#include "script/CScript.h"
#include "session/CPortSession.h"

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class CNewWindowView;
class CSharedAppState;
class IFrameServices;
class QMimeData;
class QPrinter;
class QTextCursor;

class CCommView : public QPlainTextEdit {
    Q_OBJECT
public:
    // The shortest time between two flushes of a flood into the widget.
    static constexpr std::chrono::milliseconds kFlushInterval { 16 };

    CCommView(CSharedAppState& app, IFrameServices& frame, QWidget* parent = nullptr);
    ~CCommView() override;

    CPortSession& Session() { return m_session; }

    // Appends text, already in display form, at the very end of the window, without undo. Appends are
    // gathered and inserted together by FlushDisplay: at the end of the turn of the event loop, at most
    // once per kFlushInterval, and before the text is read. Dimmed text is shown in a paler colour (what
    // the script did not rewrite).
    void AppendDisplayText(const CString& text);
    void AppendDimmedText(const CString& text);
    void FlushDisplay();
    // The document's modified flag, applied once the gathered text is in the widget (inserting it would
    // otherwise set the flag again).
    void SetModifiedAfterFlush(bool modified);

    // Converts the whole text with the current control-character setting. Returns TRUE.
    BOOL RefreshControlCharacters();

    // The whole text (the lines moved out of the widget included), with line ends as "\n". Saving,
    // printing and converting read the text in pieces instead; this is for short texts.
    QString DocumentText();
    const CWindowText& Text() const { return m_text; }

    // The window's text as a plain-text file (Windows-1252, CR LF line ends); false with a reason.
    bool SaveText(const QString& path, QString& error);
    bool LoadText(const QString& path, QString& error);

    // Prints the whole text with half-inch margins; false when the printer stopped.
    bool PrintText(QPrinter& printer);

    // Connected: the window accepts no typing, but its text stays readable, scrollable, selectable and
    // copyable.
    void EnableView(bool enable);
    bool IsViewEnabled() const { return m_bViewEnabled; }

    // New text scrolls into view while the view is at the end: it follows from the start, stops when the
    // operator scrolls back and follows again once the operator scrolls to the end. Nothing else changes
    // that: not the panel above the text growing or shrinking, the window's size, lines moving out to the
    // spool or the control-character display switched.
    bool IsFollowing() const { return m_follower.IsFollowing(); }

    // The other windows on this text (Window > New Window), in the order they were opened. A window added
    // here is told of every change of the text as this view is; it goes before this view does, and is
    // let go of when this view goes first.
    void AddTextWindow(CNewWindowView* window);
    void RemoveTextWindow(CNewWindowView* window);
    std::vector<CNewWindowView*> TextWindows() const;
    // Closes the other windows on this text (after this window's own close sequence).
    void CloseTextWindows();
    // Runs `change` (of the text, or of the room it has) with every window on the text kept at the end
    // when it was there.
    void KeepFollowing(const std::function<void()>& change);

    // The driver's records: the window's own copies, read at creation and written back at the close.
    CDriverParameter m_driver;
    CCommParameter m_commParameter;
    CTerminalParameter m_terminal;
    CScript m_script;
    CFunctionKeysParameter m_functionKeys;

private:
    // After the records it works on.
    CPortSession m_session;

public:
    // The session's engine.
    CComm& m_comm;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Copying leaves out the marks of continued lines.
    QMimeData* createMimeDataFromSelection() const override;
    // A typed character: sent when the port is open; shown only with local echo.
    void OnChar(unsigned c, QKeyEvent* event);

private:
    void Convert(bool show);
    // Lays the text out at this view's size again (what a resize of the same size does).
    void TakeRange();
    // Wraps the lines at this view's width when the layout the windows share lets it (it has no width
    // of another window, or a narrower one).
    void TakeWidth();
    void StartFlushTimer();

    bool m_bViewEnabled = true;
    CWindowText m_text;
    CEndFollower m_follower;
    std::vector<QPointer<CNewWindowView>> m_textWindows;
    QTimer m_flushTimer;
    QElapsedTimer m_lastFlush;
    std::optional<bool> m_bModifiedAfterFlush;
};
