// CTermView: the terminal window, a terminal on one serial line. It reads its terminal driver when it is
// created, opens the port, shows the line in the terminal control (the engine's control, child id 3047),
// sends what is typed into the control to its own port, and offers the function keys, Options, Send File,
// Stop Transmission, Close Terminal and printing of the screen. It writes the driver back when it is
// destroyed.
//
// What every window on a port does is its port session's (CPortSession), with the same texts as in the
// instrument window: the connection panel above the screen shows the state in words, the connector, the
// device and the line settings, and in its message bar why the port did not open, what the line warns
// of, that the device went away or came back; a device that went away is waited for and connected again
// when it comes back; Options and closing the window let what the line took go out first.
//
// Receiving: the bytes a notification announces are fed to the control in slices for at most
// kTurnBudgetMs per turn of the event loop; what is left is taken in the following turns, so a flood of
// megabytes never holds up painting or the keyboard, and no byte is dropped.
//
// Errors: a driver that cannot be read, a port that cannot be opened and a device that went away leave
// the window open with the message bar saying what went wrong; Options opens the port again. A driver
// that cannot be written back is reported with its reason, and another file name is offered.
//
// Threads: the window's thread; the engine's threads reach it only through its session.
#pragma once

#include "comm/CComm.h"
#include "records/CCommParameter.h"
#include "records/CFunctionKeysParameter.h"
#include "records/CTerminalParameter.h"
#include "session/CPortSession.h"
#include "session/IChildView.h"
#include "session/PortSessionClient.h"
#include "terminal/CTermDoc.h"
#include "terminal/TerminalClient.h"

#include <QFrame>

#include <cstdint>
#include <functional>

class CConnectionPanel;
class CPdqcomm;
class CSharedAppState;
class IFrameServices;
class QMdiSubWindow;
class QPrinter;

// The page that the Options sheet of terminal windows opens at: the one in front when the last Options
// of any terminal window was confirmed.
inline int g_nTerminalOptionsPage = 0;

class CTermView : public QFrame, public IChildView, public ITerminalClient, private IPortSessionClient {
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
    // SetupTerminal of the engine (a screen size out of range taken as the default, and said), then the
    // frame sized from the control and the panel.
    void ApplySettings();

    void OnReceive();
    // A character typed into the control: to the engine, which applies the line-end setting and the
    // local echo.
    void OnChar(unsigned c);
    void OnCloseTerminal();

    CTermDoc& GetDocument() { return m_document; }
    CPortSession& Session() { return m_session; }
    CConnectionPanel& ConnectionPanel() { return *m_pPanel; }
    CPdqcomm* Control() const { return m_pControl; }
    // Bytes received and handed to the control since the window was created.
    std::uint64_t ReceivedBytes() const { return m_nReceivedBytes; }
    // The screen and its scroll-back as plain text, oldest line first, one "\n" after each line.
    QString ScreenText() const;
    bool PrintScreen(QPrinter& printer);

    // Tests replace the file dialogs (Send File, another name for the driver) and the serial number
    // dialog.
    void SetFileChooser(CPortSession::FileChooser chooser) { m_session.SetFileChooser(std::move(chooser)); }
    void SetSerialNumberPrompt(CPortSession::SerialNumberPrompt prompt)
    {
        m_session.SetSerialNumberPrompt(std::move(prompt));
    }

    // IChildView
    bool OnCommand(unsigned id) override;
    bool OnUpdateCommand(unsigned id, CCmdUI& ui) override;
    void OnActivateView(bool activate) override;
    bool CanCloseFrame() override { return true; }
    bool FinishTransmission(std::function<void()> closeAgain) override;
    void OnDestroy() override;
    QString DocumentTitle() const override { return m_document.GetTitle(); }
    unsigned MenuId() const override { return 130; }
    // The driver's file name without its extension ("Vt100"): a terminal driver holds no name.
    QString DriverName() const override { return m_strDriverName; }

    // ITerminalClient: typed characters go through OnChar; key codes and answers of the terminal go to
    // the port as they are.
    void OnTerminalChars(const CString& chars) override;
    void OnTerminalSend(const CString& bytes) override;

    // The driver's records: the window's own copies, read at creation and written back at the close.
    CCommParameter m_commParameter;
    CTerminalParameter m_terminal;
    CFunctionKeysParameter m_functionKeys;

private:
    // After the records it works on.
    CPortSession m_session;

public:
    // The session's engine.
    CComm& m_comm;

protected:
    // The main window's activation gives the screen the focus back (see OnCreate).
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // IPortSessionClient: received bytes go to the control, in slices.
    void OnComMessage(std::uintptr_t wParam, std::intptr_t lParam) override;
    std::size_t WaitingBytes() override { return m_comm.GetInputCountFull(); }
    void ReceiveWaiting() override { ReceiveSlices(); }
    // Options: the terminal driver's sheet over the window's records.
    void EditOptions() override;
    void FocusWindow() override { FocusControl(); }
    bool PrintTo(QPrinter& printer) override { return PrintScreen(printer); }
    QString DocumentName() const override { return m_document.GetTitle(); }

    void ShowReceived(const char* bytes, std::size_t size);
    // Feeds the waiting bytes for at most one turn's budget; the session takes the rest in later turns.
    void ReceiveSlices();
    // The frame: the control's client area, the panel, the borders and the room of a vertical scroll bar;
    // centred in the workspace when asked.
    void FitFrame(bool centre);
    // Centred in the workspace when it is the only window there, else where the workspace's cascade put it.
    void PlaceFrame();
    void KeepScreenSizeInRange();
    void FocusControl();
    QMdiSubWindow* Frame() const;

    CSharedAppState& m_app;
    IFrameServices& m_frame;
    CTermDoc m_document;
    CConnectionPanel* m_pPanel;
    CPdqcomm* m_pControl = nullptr;
    std::uint64_t m_nReceivedBytes = 0;
    CString m_strDisplay; // the display text of one slice, kept for its buffer
    QString m_strDriverName;
    bool m_bDestroyed = false;
};
