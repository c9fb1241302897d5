// CTermView: the terminal window, a terminal on one serial line. It reads its terminal driver when it is
// created, opens the port through its own engine, shows the line in the terminal control (the engine's
// control, child id 3047), sends what is typed into the control to its own port, and offers the function
// keys, Options, Send File, Stop Transmission, Close Terminal and printing of the screen. It writes the
// driver back when it is destroyed.
//
// Receiving: the bytes a notification announces are fed to the control in slices for at most
// kTurnBudgetMs per turn of the event loop; what is left is taken in the following turns, so a flood of
// megabytes never holds up painting or the keyboard, and no byte is dropped.
//
// Errors: a driver that cannot be read, a port that cannot be opened and a device that went away leave
// the window open with status pane 0 saying what went wrong; Options opens the port again. A driver that
// cannot be written back is reported with its reason, and another file name is offered.
//
// Threads: the window's thread; the engine's threads reach it only through Post, which queues an event.
#pragma once

#include "comm/CComm.h"
#include "comm/NotifyTarget.h"
#include "comm/SerialNumberSource.h"
#include "comm/TransmitStatus.h"
#include "records/CCommParameter.h"
#include "records/CFunctionKeysParameter.h"
#include "records/CTerminalParameter.h"
#include "session/CPortCloser.h"
#include "session/IChildView.h"
#include "terminal/CTermDoc.h"
#include "terminal/TerminalClient.h"

#include <QFrame>

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>

class CPdqcomm;
class CSharedAppState;
class IFrameServices;
class QMdiSubWindow;
class QPrinter;

// The page that the Options sheet of terminal windows opens at: the one in front when the last Options
// of any terminal window was confirmed.
inline int g_nTerminalOptionsPage = 0;

class CTermView : public QFrame,
                  public IChildView,
                  public INotifyTarget,
                  public ITerminalClient,
                  public ITransmitStatus,
                  public ISerialNumberSource {
    Q_OBJECT
public:
    // Time a turn of the event loop may spend feeding received bytes to the control, and one read.
    static constexpr int kTurnBudgetMs = 8;
    static constexpr int kSliceBytes = 32 * 1024;

    // The window reads and writes back the terminal driver at driverPath (empty: none).
    CTermView(CSharedAppState& app, IFrameServices& frame, const QString& title, CString driverPath,
        QWidget* parent = nullptr);
    ~CTermView() override;

    // The creation steps, in order: driver read, control created and its typed characters routed to this
    // view, ApplySettings, function keys padded and their captions set, the bar shown, focus to the
    // control. Call once the view sits in its frame. FALSE when the window cannot be created.
    BOOL OnCreate();
    // SetupTerminal of the engine, then the frame sized from the control and centred in the workspace.
    void ApplySettings();

    void OnComMessage(std::uintptr_t wParam, std::intptr_t lParam);
    void OnReceive();
    // A character typed into the control: to the engine, which applies the line-end setting and the
    // local echo.
    void OnChar(unsigned c);
    void OnFunctionKey(int key);
    void OnOptions();
    void OnSendFile();
    void OnStopTransmission();
    void OnCloseTerminal();

    CTermDoc& GetDocument() { return m_document; }
    CPdqcomm* Control() const { return m_pControl; }
    // Bytes received and handed to the control since the window was created.
    std::uint64_t ReceivedBytes() const { return m_nReceivedBytes; }
    // The screen and its scroll-back as plain text, oldest line first, one "\n" after each line.
    QString ScreenText() const;
    bool PrintScreen(QPrinter& printer);

    // Tests replace the file dialogs (Send File, another name for the driver) and the serial number
    // dialog.
    using FileChooser
        = std::function<QString(const QString& title, const QString& dir, const QString& filter)>;
    void SetFileChooser(FileChooser chooser) { m_chooseFile = std::move(chooser); }
    using SerialNumberPrompt = std::function<std::optional<std::uint32_t>()>;
    void SetSerialNumberPrompt(SerialNumberPrompt prompt) { m_askSerialNumber = std::move(prompt); }

    // IChildView
    bool OnCommand(unsigned id) override;
    bool OnUpdateCommand(unsigned id, CCmdUI& ui) override;
    void OnActivateView(bool activate) override;
    bool CanCloseFrame() override { return true; }
    bool FinishTransmission(std::function<void()> closeAgain) override;
    void OnDestroy() override;
    QString DocumentTitle() const override { return m_document.GetTitle(); }
    unsigned MenuId() const override { return 130; }

    // INotifyTarget: queues the notification as an event of this view.
    void Post(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override;

    // ITerminalClient: typed characters go through OnChar; key codes and answers of the terminal go to
    // the port as they are.
    void OnTerminalChars(const CString& chars) override;
    void OnTerminalSend(const CString& bytes) override;

    // ITransmitStatus
    void ShowMessage(const CString& text) override;
    void ShowProgress() override;
    void SetProgress(int percent) override;
    void ShowElapsed(const CString& elapsed) override;
    void HideProgress() override;
    void ReportUnwritten(std::uint64_t unwritten, std::uint64_t total, std::uint64_t dropped) override;

    // ISerialNumberSource: the serial number dialog.
    std::optional<std::uint32_t> AskSerialNumber() override;

private:
    // Declared before the engine: a post that arrives while the engine is destroyed still finds it.
    std::atomic<bool> m_bAcceptPosts { true };

public:
    CComm m_comm;
    CCommParameter m_commParameter;
    CTerminalParameter m_terminal;
    CFunctionKeysParameter m_functionKeys;
    BOOL m_bTransmitting = FALSE;

protected:
    bool event(QEvent* event) override;

private:
    void LoadDriverFile();
    void SaveDriverFile();
    // Opens the port with m_commParameter (Configure); pane 0 says why when it does not open.
    BOOL ConfigurePort();
    void ShowPortState(BOOL opened);
    void ShowKeys();
    void ShowReceived(const char* bytes, std::size_t size);
    // Feeds the waiting bytes for at most one turn's budget, then leaves the rest to ScheduleDrain.
    void ReceiveSlices();
    void ScheduleDrain();
    void OnConnectionLost();
    void ClosePortForDestroy();
    // The driver's sheet itself, on the closed port.
    void EditOptions();
    void OnPrint(bool preview);
    void FocusControl();
    QMdiSubWindow* Frame() const;
    QString ChooseFile(const QString& title, const QString& dir, const QString& filter, bool save);

    CSharedAppState& m_app;
    IFrameServices& m_frame;
    CTermDoc m_document;
    CPdqcomm* m_pControl = nullptr;
    // The driver this window was created from; its records go back there.
    CString m_strDriverPath;
    // The driver could not be read to its end: its bytes are kept as NAME.bak when it is written back.
    bool m_bDriverDamaged = false;
    QString m_strDriverProblem; // why the driver could not be read, for pane 0
    FileChooser m_chooseFile;
    SerialNumberPrompt m_askSerialNumber;
    std::uint64_t m_nReceivedBytes = 0;
    CString m_strDisplay; // the display text of one slice, kept for its buffer
    bool m_bDrainPosted = false;
    bool m_bConnectionLost = false;
    bool m_bDestroyed = false;
    // What the line took goes out before Options or closing the window closes the port, with
    // "Finishing transmission…" in pane 0.
    CPortCloser m_closer;
};
