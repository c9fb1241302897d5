// CVantrixView: the instrument window. It reads the driver when it is created, opens the port, runs the
// receive pipeline on the engine's notifications, offers the window's commands (Connect/Disconnect,
// function keys, Send File, Stop Transmission, Options, save and print), fills the workbook window's cells
// when the driver asks for it, and writes the driver back when it closes.
//
// What every window on a port does is its port session's (CPortSession): above the text, the connection
// panel shows the connector, the device, the line settings and the state, and keeps the window's
// messages (a port that does not open and what to do about it, settings the line does not hold, other
// programs on the port, a driver that cannot be read, a raw log that stopped); a device that went away is
// waited for and connected again when it comes back; Disconnect, Options and closing the window let what
// the line took go out first. The window adds the receive pipeline, the connected state in which its text
// is read-only, the debug record, the worksheet, the timestamps and raw log, the rows published to the
// lab network's broker (its state in the connection bar), and the serial-printer mode.
//
// Errors: shown in the message bar until the state changes or the user dismisses them; a driver that
// cannot be written back gets a message box; errors of the script are shown in a message box without
// holding up the line. No workbook window at creation means no cells, silently; a workbook that the
// user closed later is reported once in pane 0 and the window goes on without cells.
//
// Threads: the window's thread; the engine's threads reach it only through its session.
#pragma once

#include "instrument/CCommView.h"
#include "instrument/CInstrumentPublish.h"
#include "instrument/CReceiveLog.h"
#include "instrument/CV24PrinterMode.h"
#include "instrument/CVantrixDoc.h"
#include "pipeline/CCommPipelinePort.h"
#include "pipeline/CReceivePipeline.h"
#include "session/CConnectionPanel.h"
#include "session/IChildView.h"
#include "session/PortSessionClient.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class CExcel;
class CSharedAppState;
class IFrameServices;
class QMessageBox;

class CVantrixView : public CCommView, public IChildView, public IPipelineClient, private IPortSessionClient {
    Q_OBJECT
public:
    // The window reads and writes back the driver at driverPath (empty: none). connectRequested is the
    // Connect Instrument request the window was made for: without it the window ends up disconnected,
    // and its Connect/Disconnect and Send File stay disabled. Each window keeps its own.
    CVantrixView(CSharedAppState& app, IFrameServices& frame, const QString& title, CString driverPath,
        bool connectRequested, QWidget* parent = nullptr);
    ~CVantrixView() override;

    // The creation steps: driver, port, function keys, connected state. FALSE when the window cannot be
    // created.
    BOOL OnCreate();
    // After the first showing.
    void OnInitialUpdate();

    BOOL OnConnectDisconnect();
    void OnFileSave(bool askName);

    CVantrixDoc& GetDocument() { return m_document; }
    CReceivePipeline& Pipeline() { return m_pipeline; }
    // The window's worksheet; null when the driver does not feed one or no workbook window could be made.
    CExcel* Excel() const { return m_pExcel.get(); }
    CConnectionPanel& ConnectionPanel() { return *m_pPanel; }
    CReconnector& Reconnector() { return Session().Reconnector(); }
    CReceiveLog& ReceiveLog() { return m_receiveLog; }
    // Extras > Timestamps and Raw Log: the dialog, and what OK applies (kept in the profile's section
    // of the driver).
    void OnReceiveLogSettings();
    void ApplyReceiveLogSettings(const ReceiveLogSettings& settings);
    // Extras > Publish Readings: the dialog, and what OK applies (kept in the profile's section of the
    // driver; publishing starts again with the new settings, asking for the password when they name a
    // user and the window holds none for that login).
    void OnPublishSettings();
    void ApplyPublishSettings(const PublishSettings& settings);
    CInstrumentPublish& Publish() { return m_publish; }
    // Extras > Show Unmatched Strings: the received strings that selected no input string (or grew too
    // long to be rewritten) are shown in the text, dimmed, as they came. Counted in the connection bar
    // either way; never in the worksheet.
    void ShowUnmatchedStrings(bool show) { m_bShowUnmatched = show; }
    bool IsShowingUnmatched() const { return m_bShowUnmatched; }
    // "12 strings matched no input string" (with the parts of strings too long to rewrite, if any);
    // empty while there are none.
    static QString UnmatchedText(const CReceivePipeline::UnmatchedCounts& counts);

    // Tests and the start-up replace the file dialogs (Send File, Save As, another name for the driver,
    // printer data to save) and the serial number dialog.
    void SetFileChooser(CPortSession::FileChooser chooser)
    {
        m_v24Printer.SetFileChooser(chooser);
        Session().SetFileChooser(std::move(chooser));
    }
    void SetSerialNumberPrompt(CPortSession::SerialNumberPrompt prompt)
    {
        Session().SetSerialNumberPrompt(std::move(prompt));
    }

    // IChildView
    bool OnCommand(unsigned id) override;
    bool OnUpdateCommand(unsigned id, CCmdUI& ui) override;
    void OnActivateView(bool activate) override;
    bool CanCloseFrame() override;
    bool FinishTransmission(std::function<void()> closeAgain) override;
    void OnDestroy() override;
    QString DocumentTitle() const override { return m_document.GetTitle(); }
    // The driver's name (its General page).
    QString DriverName() const override;
    // 1 while other windows show this window's text (Window > New Window), else 0.
    int WindowNumber() const override;

    // The number of another window on this text in the titles: 2, 3 and so on in the order they were
    // opened; 0 for a window that is none of them.
    int NumberOf(const CNewWindowView* window) const;
    // The titles of this window and of the other windows on its text, numbered while there are several.
    void UpdateWindowTitles();

    // IPipelineClient: the window's text, pane 1, the worksheet, the document's flag, a modeless error
    // box and a QTimer.
    void AppendDisplayText(const CString& text) override { CCommView::AppendDisplayText(text); }
    void ReceivedRaw(const CString& bytes) override;
    void ShowReceivedCount(std::uint64_t totalBytes) override;
    bool HasCells() const override;
    void SetCell(DWORD row, DWORD column, const CString& text) override;
    void EndRow(DWORD row) override { m_publish.EndRow(row, m_pipeline.LineStart()); }
    BOOL SendCommand(CString command) override { return m_comm.SendCommand(std::move(command)); }
    void SetModifiedFlag(BOOL modified) override { m_document.SetModifiedFlag(modified); }
    void ReportError(const CString& message) override;
    bool StartTimer(unsigned long milliseconds, std::function<void()> callback) override;
    void OnUnmatchedString(const CString& received, UnmatchedCause cause) override;

    // The serial-printer mode (V24 Printer): the printer port, its records, the collected bytes and the
    // print job.
    CV24PrinterMode& V24Printer() { return m_v24Printer; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // IPortSessionClient: the receive pipeline takes the bytes; the view, its echo and the Connect item
    // follow the connection; the receive log hears of connects and reconnects.
    void OnComMessage(std::uintptr_t wParam, std::intptr_t lParam) override;
    std::size_t WaitingBytes() override { return m_port.Waiting(); }
    void ReceiveWaiting() override;
    bool IsReceiving() const override { return m_pipeline.IsReceiving(); }
    void OnConnected(bool reconnected, bool confirmed) override;
    void OnConnectionChanged() override;
    // Options: the driver's sheet over the window's records.
    void EditOptions() override;
    // The window on this text that the command was given in.
    void FocusWindow() override;
    bool PrintTo(QPrinter& printer) override { return PrintText(printer); }
    QString DocumentName() const override { return m_document.GetTitle(); }

    // Opens the workbook window (the one running, or a new one) with a new workbook; no window, no cells.
    void StartExcel();
    // The rest of Connect/Disconnect once the port is open or closed.
    void ShowConnectResult();
    void UpdateConnectMenuText();
    void ReplayDebugRecord();
    // The port is open (after a connect or a reconnect) or closed: view, echo and menu to match.
    void ShowPortOpen(bool open);
    // After Options: the window's state as the port is.
    void ShowOptionsConnection();
    void LayoutConnectionPanel();
    void ReportRawLogStop();
    // Publishing as `settings` say: stopped, and started again when they are on.
    void StartPublishing(const PublishSettings& settings);
    std::optional<std::string> BrokerPassword(const BrokerUrl& broker, std::string& origin);
    void ShowBrokerState();
    // A word in the message bar once the window's connect has set the panel's state.
    void ShowPublishMessage(CMessageBar::Kind kind, const QString& text);
    // The count of unmatched strings in the connection bar, once a turn of receiving.
    void ShowUnmatchedCount();
    // The closed workbook said in the message bar while it holds, also after the state changed.
    void ShowCellsLost();

    CSharedAppState& m_app;
    IFrameServices& m_frame;
    CVantrixDoc m_document;
    CCommPipelinePort m_port;
    CReceivePipeline m_pipeline;
    CV24PrinterMode m_v24Printer;
    QPointer<QMessageBox> m_pErrorBox;
    bool m_bDestroyed = false;
    std::unique_ptr<CExcel> m_pExcel;
    // The user closed the workbook (or its window): no more cells until Options starts a new one.
    bool m_bCellsLost = false;
    QString m_strCellsLost; // what the message bar says of it
    // Above the text; a child of the view.
    CConnectionPanel* m_pPanel;
    CReceiveLog m_receiveLog;
    // After the pipeline and the receive log: its silent stamper is let go before them.
    CInstrumentPublish m_publish;
    // The window was made by Connect Instrument (or while its request stood).
    bool m_bConnectRequested;
    // The active child: the menu shown is this window's.
    bool m_bActive = false;
    bool m_bShowUnmatched = false;
    std::uint64_t m_nUnmatchedShown = 0;
};
