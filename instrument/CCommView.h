// CCommView: what every instrument view needs: the port engine and its notifications, the driver's
// records, the text of the window (appending, saving, opening, printing), typed characters, and the
// connected state in which the window is read-only.
//
// The window keeps at most kMaxVisibleLines lines in the widget; older lines move to a plain-text store
// beside it, so a long session keeps the widget fast while saving and printing still cover every line.
//
// Threads: the window's thread, except Post (INotifyTarget), which the engine's threads call.
#pragma once

#include "comm/CComm.h"
#include "comm/NotifyTarget.h"
#include "records/CCommParameter.h"
#include "records/CDriverParameter.h"
#include "records/CTerminalParameter.h"
#include "script/CScript.h"

#include <QPlainTextEdit>

#include <atomic>
#include <cstdint>
#include <optional>

class QMimeData;
class QPrinter;
class QTextCursor;

class CCommView : public QPlainTextEdit, public INotifyTarget {
    Q_OBJECT
public:
    static constexpr int kMaxVisibleLines = 50000;
    // Lines moved out of the widget at a time once it holds kMaxVisibleLines + kTrimLines.
    static constexpr int kTrimLines = 5000;
    // Longest line the widget holds as one line. A longer one (an instrument without line ends, or line
    // ends shown as control-character names) goes on in the next widget line, behind an invisible mark
    // that the text leaves out again, so each append lays out one short line instead of the whole text.
    static constexpr int kMaxLineLength = 4096;

    explicit CCommView(QWidget* parent = nullptr);
    ~CCommView() override;

    // INotifyTarget: queues the notification as an event of this view.
    void Post(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) final;

    // Appends text, already in display form, at the very end of the window, without undo. Appends are
    // gathered and inserted together by FlushDisplay (at the end of a notification, or before the text
    // is read).
    void AppendDisplayText(const CString& text);
    void FlushDisplay();
    // The document's modified flag, applied once the gathered text is in the widget (inserting it would
    // otherwise set the flag again).
    void SetModifiedAfterFlush(bool modified);

    // Converts the whole text with the current control-character setting. Returns TRUE.
    BOOL RefreshControlCharacters();

    // The whole text (the lines moved out of the widget included), with line ends as "\n".
    QString DocumentText();
    void SetDocumentText(const QString& text);

    // The window's text as a plain-text file (Windows-1252, CR LF line ends); false with a reason.
    bool SaveText(const QString& path, QString& error);
    bool LoadText(const QString& path, QString& error);

    // Prints the whole text with half-inch margins.
    void PrintText(QPrinter& printer);

    // Connected: the window accepts no typing or selecting but stays readable and scrollable.
    void EnableView(bool enable);
    bool IsViewEnabled() const { return m_bViewEnabled; }

    CComm m_comm;
    CDriverParameter m_driver;
    CCommParameter m_commParameter;
    CTerminalParameter m_terminal;
    CScript m_script;

protected:
    // The notifications of the engine, on the window's thread.
    virtual void OnNotify(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) = 0;
    // Stops the engine's threads and closes the port (the CCommView part of closing the window).
    void ClosePortForDestroy();

    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Copying leaves out the marks of continued lines.
    QMimeData* createMimeDataFromSelection() const override;
    // A typed character: sent when the port is open; shown only with local echo.
    void OnChar(unsigned c, QKeyEvent* event);

private:
    void TrimVisibleLines();
    // Inserts text (line ends "\n") at the cursor, continuing lines longer than kMaxLineLength.
    static void InsertBounded(QTextCursor& cursor, const QString& text);
    // The text without the marks of continued lines.
    static QString WithoutContinuation(QString text);

    std::atomic<bool> m_bAcceptPosts { true };
    bool m_bViewEnabled = true;
    QString m_strPending; // display text not inserted yet
    bool m_bLastWasCr = false; // the text inserted last ended with CR
    QString m_strOverflow; // lines moved out of the widget, each ending with "\n"
    std::optional<bool> m_bModifiedAfterFlush;
};
