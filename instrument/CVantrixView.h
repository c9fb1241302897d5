// CVantrixView: the instrument window. It reads the driver when it is created, opens the port, runs the
// receive pipeline on the engine's notifications, offers the window's commands (Connect/Disconnect,
// function keys, Send File, Stop Transmission, Options, save and print), fills the workbook window's cells
// when the driver asks for it, and writes the driver back when it closes.
//
// Above the text, a connection panel shows the connector, the device, the line settings and the state,
// and keeps the window's messages: a port that does not open and what to do about it, settings the line
// does not hold, other programs on the port, a driver that cannot be read, a raw log that stopped. When
// the device goes away, the window waits for the same device and connects again by itself (profile
// key Settings/Reconnect, default 1). Disconnect, Options and closing the window let what the line took
// go out before the port closes, with "Finishing transmission…" in the message bar; the window stays
// responsive, and a second request or Stop Transmission cuts the wait short.
//
// Errors: shown in the message bar until the state changes or the user dismisses them; a driver that
// cannot be written back gets a message box; errors of the script are shown in a message box without
// holding up the line. No workbook window at creation means no cells, silently; a workbook that the
// user closed later is reported once in pane 0 and the window goes on without cells.
//
// Threads: the window's thread; the engine's threads reach it only through posted notifications.
#pragma once

#include "comm/SerialNumberSource.h"
#include "comm/TransmitStatus.h"
#include "instrument/CCommView.h"
#include "instrument/CReceiveLog.h"
#include "instrument/CV24PrinterMode.h"
#include "instrument/CVantrixDoc.h"
#include "pipeline/CCommPipelinePort.h"
#include "pipeline/CReceivePipeline.h"
#include "records/CFunctionKeysParameter.h"
#include "session/CConnectionPanel.h"
#include "session/CPortCloser.h"
#include "session/CReconnector.h"
#include "session/IChildView.h"

#include <QPointer>

#include <functional>
#include <memory>

class CExcel;
class CSharedAppState;
class IFrameServices;
class QMessageBox;

class CVantrixView : public CCommView,
                     public IChildView,
                     public IPipelineClient,
                     public ITransmitStatus,
                     public ISerialNumberSource {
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
    void OnFunctionKey(int key);
    void OnSendFile();
    void OnStopTransmission();
    void OnFileSave(bool askName);
    // The driver's sheet over the window's records, on a closed port that opens again afterwards.
    void OnOptions();

    CVantrixDoc& GetDocument() { return m_document; }
    CReceivePipeline& Pipeline() { return m_pipeline; }
    // The window's worksheet; null when the driver does not feed one or no workbook window could be made.
    CExcel* Excel() const { return m_pExcel.get(); }
    CConnectionPanel& ConnectionPanel() { return *m_pPanel; }
    // The drained close of the port that Disconnect, Options and closing the window go through.
    CPortCloser& PortCloser() { return m_closer; }
    CReconnector& Reconnector() { return m_reconnector; }
    CReceiveLog& ReceiveLog() { return m_receiveLog; }
    // Extras > Timestamps and Raw Log: the dialog, and what OK applies (kept in the profile's section
    // of the driver).
    void OnReceiveLogSettings();
    void ApplyReceiveLogSettings(const ReceiveLogSettings& settings);

    // Tests and the start-up replace the file dialog of Send File and Save As and the serial number
    // dialog.
    using FileChooser
        = std::function<QString(const QString& title, const QString& dir, const QString& filter)>;
    void SetFileChooser(FileChooser chooser)
    {
        m_v24Printer.SetFileChooser(chooser);
        m_chooseFile = std::move(chooser);
    }
    using SerialNumberPrompt = std::function<std::optional<std::uint32_t>()>;
    void SetSerialNumberPrompt(SerialNumberPrompt prompt) { m_askSerialNumber = std::move(prompt); }

    // IChildView
    bool OnCommand(unsigned id) override;
    bool OnUpdateCommand(unsigned id, CCmdUI& ui) override;
    void OnActivateView(bool activate) override;
    bool CanCloseFrame() override;
    bool FinishTransmission(std::function<void()> closeAgain) override;
    void OnDestroy() override;
    QString DocumentTitle() const override { return m_document.GetTitle(); }

    // IPipelineClient: the window's text, pane 1, the worksheet, the document's flag, a modeless error
    // box and a QTimer.
    void AppendDisplayText(const CString& text) override { CCommView::AppendDisplayText(text); }
    void ReceivedRaw(const CString& bytes) override;
    void ShowReceivedCount(std::uint64_t totalBytes) override;
    bool HasCells() const override;
    void SetCell(DWORD row, DWORD column, const CString& text) override;
    BOOL SendCommand(CString command) override { return m_comm.SendCommand(std::move(command)); }
    void SetModifiedFlag(BOOL modified) override { m_document.SetModifiedFlag(modified); }
    void ReportError(const CString& message) override;
    bool StartTimer(unsigned long milliseconds, std::function<void()> callback) override;

    // ITransmitStatus
    void ShowMessage(const CString& text) override;
    void ShowProgress() override;
    void SetProgress(int percent) override;
    void ShowElapsed(const CString& elapsed) override;
    void HideProgress() override;
    void ReportUnwritten(std::uint64_t unwritten, std::uint64_t total, std::uint64_t dropped) override;

    // ISerialNumberSource: the serial number dialog.
    std::optional<std::uint32_t> AskSerialNumber() override;

    // The serial-printer mode (V24 Printer): the printer port, its records, the collected bytes and the
    // print job.
    CV24PrinterMode& V24Printer() { return m_v24Printer; }

    BOOL m_bTransmitting = FALSE;
    CFunctionKeysParameter m_functionKeys;

protected:
    void OnNotify(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void LoadDriverFile();
    void SaveDriverFile();
    void SaveRepairedDriver();
    // Opens the workbook window (the one running, or a new one) with a new workbook; no window, no cells.
    void StartExcel();
    BOOL ConfigurePort();
    // The rest of Connect/Disconnect once the port is open or closed.
    void ShowConnectResult();
    // The driver's sheet itself, on the closed port.
    void EditOptions();
    void UpdateConnectMenuText();
    void ReplayDebugRecord();
    void OnConnectionLost();
    // The device came back at devicePath: the settings again, the state, "Reconnected at ...".
    bool Reconnect(const std::string& devicePath);
    // The port is open (after a connect or a reconnect) or closed: view, echo and menu to match.
    void ShowPortOpen(bool open);
    void LayoutConnectionPanel();
    // The profile section of the driver's settings: its file name ("Balance.tbb").
    QString DriverSection() const;
    void OnPrint(bool preview);
    // Bytes that a turn's budget left in the engine are taken in later turns of the event loop.
    void ScheduleDrain();
    void OnDrain();
    QString ChooseFile(const QString& title, const QString& dir, const QString& filter, bool save);

    CSharedAppState& m_app;
    IFrameServices& m_frame;
    CVantrixDoc m_document;
    CCommPipelinePort m_port;
    CReceivePipeline m_pipeline;
    FileChooser m_chooseFile;
    SerialNumberPrompt m_askSerialNumber;
    CV24PrinterMode m_v24Printer;
    QPointer<QMessageBox> m_pErrorBox;
    bool m_bDestroyed = false;
    // The driver this window was created from, and whether it could be read whole: a damaged driver is
    // not written back, since the records would put defaults where the unread part of the file was.
    CString m_strDriverPath;
    bool m_bDriverDamaged = false;
    // Options confirmed the records of a damaged driver: it is written back, its original kept beside it.
    bool m_bDriverRepaired = false;
    std::unique_ptr<CExcel> m_pExcel;
    // The user closed the workbook (or its window): no more cells until Options starts a new one.
    bool m_bCellsLost = false;
    // Above the text; a child of the view.
    CConnectionPanel* m_pPanel;
    // What the line took goes out before a close purges; "Finishing transmission…" meanwhile.
    CPortCloser m_closer;
    CReconnector m_reconnector;
    CReceiveLog m_receiveLog;
    // The window was made by Connect Instrument (or while its request stood).
    bool m_bConnectRequested;
    bool m_bDrainPosted = false;
    // The device went away; the port closes once the bytes it sent before are handled.
    bool m_bConnectionLost = false;
};
