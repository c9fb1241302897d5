// CPortSession: what every window on a port does with it, whatever it shows. It owns the port engine and
// its one notification bridge to the window's thread, connects with the window's records and shows the
// outcome in the window's connection panel (the state in words, the device, the line settings, and in
// the message bar why a port did not open, what it warns of, that a device went away or came back), lets
// what the line took go out before the port closes ("Finishing transmission…", CPortCloser), waits for
// a device that went away and connects again when it comes back (CReconnector, profile key
// Settings/Reconnect, default 1), takes a flood in slices, one per turn of the event loop, and closes
// the port only once everything the device sent before it went has been taken. It carries out the
// commands every window on a port has: the function keys with their captions and bar, Options on the
// closed port (what waits taken first), Send File and Stop Transmission with the progress in the status
// bar, Print and Print Preview; and asks for the serial number of "^$S". It reads the window's driver
// when the window is created and writes it back when it closes (CDriverFile).
//
// The window keeps what is its own: what it does with received bytes (IPortSessionClient), its records
// (the session works on references to the communication and terminal records and the function keys),
// its menus and its focus. The instrument window, the terminal window and the serial-printer mode's
// second port each have a session; the printer's has no panel, and without a panel a session neither
// shows messages of its own nor waits for a device that went away.
//
// Errors: shown in the panel until the state changes or the user dismisses them; a driver that cannot
// be written back, and an invalid argument of a function key's command string, in a message box.
//
// Threads: the window's thread. The engine's threads reach the session only through its bridge.
#pragma once

#include "comm/CComm.h"
#include "comm/SerialNumberSource.h"
#include "comm/TransmitStatus.h"
#include "session/CDriverFile.h"
#include "session/CMessageBar.h"
#include "session/CNotifyBridge.h"
#include "session/CPortCloser.h"
#include "session/CReconnector.h"
#include "session/CSendProgress.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <optional>

class CCommParameter;
class CConnectionPanel;
struct CCmdUI;
class CFunctionKeysParameter;
class CSharedAppState;
class CTerminalParameter;
class IFrameServices;
class IPortSessionClient;
class ITerminalControl;

class CPortSession : public QObject, private ITransmitStatus, private ISerialNumberSource {
    Q_OBJECT
public:
    // Tests and the start-up replace the file dialogs and the serial number dialog.
    using FileChooser
        = std::function<QString(const QString& title, const QString& dir, const QString& filter)>;
    using SerialNumberPrompt = std::function<std::optional<std::uint32_t>()>;

    CPortSession(CSharedAppState& app, IFrameServices& frame, CCommParameter& parameter,
        CTerminalParameter& terminal, QObject* parent = nullptr);
    ~CPortSession() override;

    // ---- Wiring, before Create ----------------------------------------------------------------------
    void SetClient(IPortSessionClient* client) { m_pClient = client; }
    // The keys of the window's driver, for the function-key bar and its commands.
    void SetFunctionKeys(CFunctionKeysParameter* keys) { m_pKeys = keys; }
    // The window's panel, and the words of the step that opens a lost port again ("Connect Instrument
    // opens it again."). With a panel, the session shows its messages there and waits for a device that
    // went away.
    void AttachPanel(CConnectionPanel* panel, QString reopenStep);
    void SetDriver(CDriverFile driver) { m_driver = std::move(driver); }

    CComm& Comm() { return m_comm; }
    const CComm& Comm() const { return m_comm; }
    // The engine's notification target; a test posts to it as the engine's threads do.
    INotifyTarget& NotifyTarget() { return m_bridge; }
    CReconnector& Reconnector() { return m_reconnector; }
    CDriverFile& Driver() { return m_driver; }

    // ---- Creation and destruction ---------------------------------------------------------------------
    // The engine with the bridge as its target (and the terminal window's control), the profile's port
    // map, the terminal record, the command file of "^$E", the status bar and the serial number dialog.
    // FALSE when the engine cannot be made (the reason in Comm().LastErrorText()).
    BOOL Create(ITerminalControl* control = nullptr);
    // Reads the driver; what went wrong is in the message bar, followed by `consequence` (what the window
    // does about it), and returned.
    QString ReadDriver(const QString& consequence = {});
    // The window is going away: no continuation of a close runs any more, the engine's threads stop, the
    // port closes, the function-key bar goes.
    void Shutdown();
    // Writes the driver back as its rules say, offering another name (the save dialog titled `title`
    // with the filter of string `filterId`) when it cannot be written; a status worth showing goes to
    // pane 0.
    void WriteBackDriver(unsigned filterId, const QString& title);

    // ---- Connection -------------------------------------------------------------------------------------
    // Opens the port with the record (Configure), or with the terminal's set-up of the control as well
    // (SetupTerminal); the panel shows the outcome. A window that waited for its device stops waiting.
    BOOL Connect();
    BOOL SetupTerminal();
    // Closes the port once what the line took has gone out, stops waiting for a device, shows the state
    // "disconnected" and runs `then` (at once, or from the event loop after the drain). A second call
    // during the drain cuts it short.
    void Disconnect(std::function<void()> then);
    // Open, or waiting for the device to come back: connected as far as the user is concerned.
    bool IsConnected() const { return m_comm.IsOpen() || IsWaitingForDevice(); }
    bool IsWaitingForDevice() const { return m_reconnector.IsWaiting(); }
    bool IsDraining() const { return m_closer.IsDraining(); }
    // Runs `work` (Options) on a closed port: what the device sent is taken first, and what the line took
    // goes out; the window stays responsive meanwhile, and asking again cuts the wait short.
    void WithClosedPort(std::function<void()> work);
    // The close of the window: true when the port is closed and the window may go; false while the output
    // drains, and `closeAgain` runs once it has.
    bool FinishTransmission(std::function<void()> closeAgain);

    // ---- Commands ---------------------------------------------------------------------------------------
    // The commands every window on a port carries out alike: F1 to F8 (3048 to 3055), Options, Send File,
    // Stop Transmission, Print and Print Preview. False for any other id, which the window handles
    // itself; the window may also enable Send File its own way before it asks here.
    bool OnCommand(unsigned id);
    bool OnUpdateCommand(unsigned id, CCmdUI& ui);
    // The captions of F1 to F8 from the key names, and the bar shown as the driver says.
    void ShowKeys();
    // Sends key `key`'s command (0 for F1); a key without a caption beeps and sends nothing.
    void OnFunctionKey(int key);
    // The file dialog, then the file on its own thread with the progress in the status bar.
    void OnSendFile();
    // Stops the file; during a close's drain, cuts the drain short.
    void OnStopTransmission();
    // A file started by Send File is going out.
    bool IsTransmitting() const { return m_bTransmitting; }
    // Stop Transmission has something to stop: a file, or a close that waits for the output.
    bool CanStop() const { return m_bTransmitting || m_closer.IsDraining(); }

    void SetFileChooser(FileChooser chooser) { m_chooseFile = std::move(chooser); }
    void SetSerialNumberPrompt(SerialNumberPrompt prompt) { m_askSerialNumber = std::move(prompt); }
    // The file dialog (open or save), or the chooser that replaces it.
    QString ChooseFile(const QString& title, const QString& dir, const QString& filter, bool save);
    // Another name for a driver that could not be written (the save dialog with the filter of string
    // `filterId`).
    SavePathChooser DriverPathChooser(unsigned filterId, const QString& title);

    // What a reconnect at `time` that no USB serial number confirms says.
    static QString UnconfirmedReconnectText(const QString& time);

private:
    void OnNotify(unsigned message, std::uintptr_t wParam, std::intptr_t lParam);
    void ScheduleDrain();
    void OnDrain();
    // Takes what the engine holds before the port closes.
    void TakeWaiting();
    void OnConnectionLost();
    bool Reconnect(const std::string& devicePath);
    BOOL AfterConfigure(BOOL configured);
    void ShowClosing(const QString& text);
    // Pane 0, remembered so that the window takes its text with it when it goes.
    void SetMessagePane(const QString& text);
    // A message of the window: in its message bar when it has a panel, else in pane 0.
    void ShowNote(CMessageBar::Kind kind, const QString& text);
    // What pane 0, the progress bar and pane 4 say of the file that goes out, from its progress and the
    // clock (a stalled line sends no progress).
    void ShowTransfer();
    void ReportTransferEnd();
    void ShowFileFailure();

    // ITransmitStatus: the status bar. Its texts name files: they are system texts.
    void ShowMessage(const CString& text) override;
    void ShowProgress() override;
    void SetProgress(int percent) override;
    void ShowElapsed(const CString& elapsed) override;
    void HideProgress() override;
    void ReportUnwritten(std::uint64_t unwritten, std::uint64_t total, std::uint64_t dropped) override;
    void ReportFileNotSent(const CString& reason) override;
    void ReportFileCutShort(
        const CString& path, std::uint64_t notSent, std::uint64_t length, std::uint64_t dropped) override;
    // ISerialNumberSource: the serial number dialog.
    std::optional<std::uint32_t> AskSerialNumber() override;

    CSharedAppState& m_app;
    IFrameServices& m_frame;
    CCommParameter& m_parameter;
    CTerminalParameter& m_terminal;
    CFunctionKeysParameter* m_pKeys = nullptr;
    IPortSessionClient* m_pClient = nullptr;
    CConnectionPanel* m_pPanel = nullptr;
    QString m_strReopenStep;
    CDriverFile m_driver;
    FileChooser m_chooseFile;
    SerialNumberPrompt m_askSerialNumber;
    BOOL m_bTransmitting = FALSE;
    bool m_bDrainPosted = false;
    // The device went away; the port closes once the bytes it sent before are taken.
    bool m_bConnectionLost = false;
    bool m_bShutDown = false;
    CSendProgress m_progress;
    QTimer m_progressTimer;
    // What the session last put in pane 0 and pane 4 (empty: nothing of its own there).
    QString m_strPaneText;
    QString m_strTimeText;
    // How the last file that failed ended, said again when the device's going away replaces the message.
    QString m_strFileFailure;
    // Declared before the engine, so that it outlives the engine's threads.
    CNotifyBridge m_bridge;
    CComm m_comm;
    CPortCloser m_closer;
    CReconnector m_reconnector;
};
