// The instrument window: creation and destruction, the engine's notifications, and the commands.
#include "instrument/CVantrixView.h"

#include "instrument/CExcel.h"
#include "instrument/CReceiveLogDlg.h"
#include "printer/CCommPrinter.h"
#include "records/CInvalidArgException.h"
#include "records/Cp1252.h"
#include "records/DriverDirectory.h"
#include "records/DriverFiles.h"
#include "res/Strings.h"
#include "script/CParse.h"
#include "session/CSerialNumberDlg.h"
#include "session/CSharedAppState.h"
#include "session/CommandIds.h"
#include "session/Cp1252Text.h"
#include "session/FileDialogFilter.h"
#include "session/IFrameServices.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTextDocument>
#include <QThread>
#include <QTimer>

namespace {

QString PathText(const std::string& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path));
}

QString AppTitle()
{
    return Cp1252ToQString(LoadString(strid::kAppTitle));
}

} // namespace

CVantrixView::CVantrixView(CSharedAppState& app, IFrameServices& frame, const QString& title,
    CString driverPath, bool connectRequested, QWidget* parent)
    : CCommView(parent)
    , m_app(app)
    , m_frame(frame)
    , m_document(*this, title)
    , m_port(m_comm, CCommPipelinePort::kWindowTurnBudget)
    , m_pipeline(m_script, m_terminal, m_driver, m_port, *this, &m_app.m_fileCommand)
    , m_v24Printer(frame)
    , m_strDriverPath(std::move(driverPath))
    , m_pPanel(new CConnectionPanel(this))
    , m_closer(
          m_comm,
          [this](const QString& text) {
              if (!text.isEmpty())
                  m_pPanel->ShowMessage(CMessageBar::Kind::Information, text);
              else if (m_pPanel->Messages()->Text() == CPortCloser::FinishingText())
                  m_pPanel->Messages()->Clear();
          },
          nullptr)
    , m_reconnector(m_app.DeviceMonitor(), [this](const std::string& path) { return Reconnect(path); })
    , m_receiveLog(m_comm, m_pipeline)
    , m_bConnectRequested(connectRequested)
{
    m_pipeline.m_bDebugConnection = m_app.GetProfileInt("Settings", "DebugConnection", 0) != 0 ? TRUE : FALSE;
    connect(m_pPanel, &CConnectionPanel::heightChanged, this, [this] { LayoutConnectionPanel(); });
    LayoutConnectionPanel();
}

CVantrixView::~CVantrixView()
{
    if (!m_bDestroyed)
        OnDestroy();
}

// ---- Creation and destruction ----------------------------------------------------------------------

BOOL CVantrixView::OnCreate()
{
    LoadDriverFile();
    if (m_driver.m_bExcel)
        StartExcel();
    if (!m_comm.Create(this))
        return FALSE;
    m_comm.SetPortMap(m_app.GetPortMap());
    m_comm.SetTerminal(&m_terminal);
    m_comm.SetCommandFile(&m_app.m_fileCommand);
    m_comm.SetTransmitStatus(this);
    m_comm.SetSerialNumberSource(this);
    m_pPanel->ShowConnection(
        m_commParameter, CComm::DevicePathFor(m_commParameter.m_strConnector, m_app.GetPortMap()));
    if (!m_strDriverPath.empty()) {
        m_receiveLog.Apply(
            ReceiveLogSettings::Load(m_app, DriverSection()), Cp1252ToUtf8(m_driver.m_strName));
    }

    // A driver that could not be read would connect with defaults where its unread part was.
    if (!m_bDriverDamaged)
        ConfigurePort();

    m_functionKeys.PadKeys();
    for (int k = 0; k < CFunctionKeysParameter::kKeyCount; ++k)
        m_frame.SetFunctionKeyText(
            IFrameServices::kFirstKeyId + static_cast<unsigned>(k), m_functionKeys.GetKeyName(k));
    m_frame.ShowFunctionKeyBar(m_functionKeys.m_bShowKeys);
    m_frame.SetPaneText(IFrameServices::kCountPane, QString());

    EnableView(false);
    // Whether the serial-printer mode can be offered, asked without opening a job (a job opened and
    // cancelled would stay in the printer's history for every window opened).
    m_v24Printer.SetMatch(m_app.GetProfileString("Settings", "V24PrinterMatch", CCommPrinter::kDefaultMatch));
    m_v24Printer.SetPortMap(m_app.GetPortMap());
    m_v24Printer.LearnAvailability();

    // A window that Connect Instrument did not ask for does not stay connected. Only an open port is
    // toggled: toggling one that failed to open would try again, and a window that then connected
    // could not be disconnected (its Connect item is disabled).
    if (!m_bConnectRequested) {
        if (m_comm.IsOpen()) {
            OnConnectDisconnect();
        } else {
            ShowPortOpen(false);
            if (!m_bDriverDamaged)
                m_pPanel->Messages()->Clear();
        }
    }

    m_pipeline.m_bProgress = m_app.GetProfileInt("Settings", "Progress", 0) != 0 ? TRUE : FALSE;
    return TRUE;
}

void CVantrixView::OnInitialUpdate()
{
    // The half-inch print margins are set on the printer when printing (PrintText).
    setFocus();
}

void CVantrixView::LoadDriverFile()
{
    // The window keeps the path it was created from: its records go back there, whatever later
    // windows do with the application's driver path.
    // A window made without a driver path (File New before any Connect Instrument) has no driver file.
    if (m_strDriverPath.empty())
        return;
    const DriverFileResult result = ReadInstrumentDriver(
        m_strDriverPath, m_driver, m_commParameter, m_terminal, m_functionKeys, m_script);
    // A missing driver leaves the defaults, as intended for a new driver; one that is there but cannot
    // be read is worth a word, and is neither connected nor written back.
    const bool missing
        = result.status == DriverFileStatus::CannotOpen && !QFileInfo::exists(PathText(m_strDriverPath));
    if (!result && !missing) {
        m_bDriverDamaged = true;
        m_pPanel->ShowMessage(CMessageBar::Kind::Error,
            QStringLiteral("%1 could not be read: %2.\nThe window does not connect with what was read; "
                           "Options shows it.")
                .arg(QFileInfo(PathText(m_strDriverPath)).fileName(), PathText(result.reason)));
    }
}

void CVantrixView::SaveDriverFile()
{
    if (m_bDriverRepaired) {
        SaveRepairedDriver();
        return;
    }
    if (m_strDriverPath.empty() || m_bDriverDamaged)
        return;
    const DriverFileResult result = WriteInstrumentDriver(
        m_strDriverPath, m_driver, m_commParameter, m_terminal, m_functionKeys, m_script);
    if (!result) {
        // The operator's changes to the driver would be lost without a word otherwise.
        QMessageBox::warning(m_frame.FrameWidget(), AppTitle(),
            QStringLiteral("The driver %1 could not be saved.\n%2")
                .arg(PathText(m_strDriverPath), Cp1252ToQString(result.message)));
    }
}

void CVantrixView::OnDestroy()
{
    if (m_bDestroyed)
        return;
    m_bDestroyed = true;
    if (m_app.GetProfileInt("Settings", "TotalBytesDlg", 0) != 0) {
        QMessageBox::information(m_frame.FrameWidget(), AppTitle(),
            QString::asprintf("Total Bytes: %llu\nTotal Bytes in Array: %zu",
                static_cast<unsigned long long>(m_pipeline.m_nTotalBytes), m_pipeline.m_arrDebug.size()));
    }
    if (m_app.CommandFileOpen())
        m_app.m_fileCommand.Close();
    // The next File New or File Open window is not left connected; the other windows keep their own
    // request.
    m_app.m_bConnectRequested = FALSE;
    // The workbook window stays open with the data; this window only lets go of it.
    m_pExcel.reset();
    m_reconnector.Cancel();
    m_closer.Abandon();
    ClosePortForDestroy();
    m_pipeline.ReleaseHeldString(); // a string without its end is counted (and shown), not dropped
    m_frame.ShowFunctionKeyBar(FALSE);
    // Ends the print job; printer data that did not print is offered for saving.
    m_v24Printer.SwitchOff(true);
    SaveDriverFile();
    m_script.DeleteContents();
}

bool CVantrixView::FinishTransmission(std::function<void()> closeAgain)
{
    if (!m_comm.IsOpen() && !m_closer.IsDraining())
        return true;
    return m_closer.Close(std::move(closeAgain));
}

bool CVantrixView::CanCloseFrame()
{
    if (!m_document.IsModified())
        return true;
    const auto answer = QMessageBox::question(m_frame.FrameWidget(), AppTitle(),
        QStringLiteral("Save changes to %1?").arg(m_document.GetTitle()),
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (answer == QMessageBox::Cancel)
        return false;
    if (answer == QMessageBox::Yes) {
        OnFileSave(false);
        return !m_document.IsModified();
    }
    return true;
}

// ---- Connection ------------------------------------------------------------------------------------

BOOL CVantrixView::ConfigurePort()
{
    m_reconnector.Cancel();
    const BOOL configured = m_comm.Configure(m_commParameter);
    // Connected with what it warns of, or closed and why (device missing, busy, permission denied,
    // settings refused), with the next step.
    m_pPanel->ShowConfigureResult(m_comm, m_commParameter);
    if (configured) {
        m_receiveLog.OnConnected();
        m_reconnector.Remember(m_comm.GetDevicePath());
    }
    return configured;
}

BOOL CVantrixView::OnConnectDisconnect()
{
    // Whatever a lost device left unread goes with the port that is closed or opened again here.
    m_bConnectionLost = false;
    if (m_comm.IsOpen() || m_reconnector.IsWaiting() || m_closer.IsDraining()) {
        // Disconnecting a window that waits for its device stops the waiting.
        m_reconnector.Cancel();
        const auto disconnected = [this] {
            m_pPanel->SetState(ConnectionState::Disconnected);
            ShowConnectResult();
        };
        // The state follows once what the line took has gone; a second Disconnect cuts the wait short.
        if (m_closer.Close(disconnected))
            disconnected();
        return TRUE;
    }
    ConfigurePort();
    ShowConnectResult();
    return TRUE;
}

void CVantrixView::ShowConnectResult()
{
    const bool open = m_comm.IsOpen();
    ShowPortOpen(open);
    if (!m_bConnectRequested)
        return;
    if (!open && m_pipeline.m_bDebugConnection)
        ReplayDebugRecord();
}

void CVantrixView::ShowPortOpen(bool open)
{
    EnableView(!open);
    m_terminal.m_bLocalEcho = open ? FALSE : TRUE;
    if (m_bConnectRequested)
        UpdateConnectMenuText();
}

void CVantrixView::UpdateConnectMenuText()
{
    // A window that waits for its device is still connected as far as the user is concerned.
    const bool connected = m_comm.IsOpen() || m_reconnector.IsWaiting();
    const unsigned id = connected ? strid::kDisconnectInstrument : strid::kConnectInstrument;
    m_frame.SetConnectMenuText(cmd::kConnectInstrument, Cp1252ToQString(LoadString(id)));
}

void CVantrixView::ReplayDebugRecord()
{
    CCommView::AppendDisplayText("\n\nDebug Output\n");
    CString text;
    for (DWORD element : m_pipeline.m_arrDebug) {
        const char c = static_cast<char>(element);
        text += c;
        if (static_cast<std::int32_t>(element) == 13
            || static_cast<std::int32_t>(element) == m_pipeline.m_chEnd) {
            CCommView::AppendDisplayText(text);
            text.clear();
        }
    }
    if (!text.empty())
        CCommView::AppendDisplayText(text);
    FlushDisplay();
}

void CVantrixView::OnConnectionLost()
{
    m_bConnectionLost = false;
    const QString device = PathText(m_comm.GetDevicePath());
    const QString time = QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss"));
    m_comm.SetPortOpen(FALSE);
    QString noWait;
    if (m_app.GetProfileInt("Settings", "Reconnect", 1) != 0) {
        // The window stays as it is, connected in all but the port, and goes on where it left off.
        if (m_reconnector.Wait()) {
            m_pPanel->SetState(ConnectionState::WaitingForDevice);
            m_pPanel->ShowMessage(CMessageBar::Kind::Information,
                QStringLiteral("%1 went away at %2. The window connects again when the device comes back.")
                    .arg(device, time));
            if (m_bConnectRequested)
                UpdateConnectMenuText();
            return;
        }
        noWait = QStringLiteral("\n") + m_reconnector.Error();
    }
    ShowPortOpen(false);
    m_pPanel->SetState(ConnectionState::ConnectionLost);
    m_pPanel->ShowMessage(CMessageBar::Kind::Error,
        QStringLiteral("Connection lost: %1 went away at %2. Connect Instrument opens it again.")
                .arg(device, time)
            + noWait);
}

bool CVantrixView::Reconnect(const std::string& devicePath)
{
    if (m_bDestroyed)
        return false;
    if (!m_comm.Configure(m_commParameter, devicePath)) {
        // Still waiting; the reason stays in view until the next attempt.
        m_pPanel->ShowConnection(m_commParameter, devicePath);
        m_pPanel->ShowMessage(CMessageBar::Kind::Warning,
            QStringLiteral("The device came back but did not open: %1")
                .arg(PathText(m_comm.LastErrorText())));
        return false;
    }
    m_reconnector.Cancel();
    m_receiveLog.OnReconnected();
    m_pPanel->ShowConfigureResult(m_comm, m_commParameter);
    m_pPanel->AddMessage(CMessageBar::Kind::Information,
        QStringLiteral("Reconnected at %1.")
            .arg(QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss"))));
    ShowPortOpen(true);
    return true;
}

void CVantrixView::resizeEvent(QResizeEvent* event)
{
    CCommView::resizeEvent(event);
    LayoutConnectionPanel();
}

void CVantrixView::LayoutConnectionPanel()
{
    // The panel sits above the text, inside the frame, the text's viewport below it.
    const QRect area = contentsRect();
    const int height = m_pPanel->HeightFor(area.width());
    setViewportMargins(0, height, 0, 0);
    m_pPanel->setGeometry(area.left(), area.top(), area.width(), height);
}

QString CVantrixView::DriverSection() const
{
    return QFileInfo(PathText(m_strDriverPath)).fileName();
}

void CVantrixView::ReceivedRaw(const CString& bytes)
{
    if (!m_receiveLog.Write(bytes))
        m_pPanel->AddMessage(CMessageBar::Kind::Error,
            QStringLiteral("The raw log stopped: %1. The window goes on without it.")
                .arg(m_receiveLog.Error()));
}

void CVantrixView::OnReceiveLogSettings()
{
    if (m_strDriverPath.empty())
        return;
    const QString defaultFile = PathText(CRawLog::DefaultPattern(Cp1252ToUtf8(m_driver.m_strName)));
    CReceiveLogDlg dialog(
        m_receiveLog.Settings(), m_driver.m_bExcel != 0, defaultFile, m_frame.FrameWidget());
    if (dialog.exec() == QDialog::Accepted)
        ApplyReceiveLogSettings(dialog.Settings());
}

void CVantrixView::ApplyReceiveLogSettings(const ReceiveLogSettings& settings)
{
    if (m_strDriverPath.empty())
        return;
    settings.Save(m_app, DriverSection());
    m_receiveLog.Apply(settings, Cp1252ToUtf8(m_driver.m_strName));
}

void CVantrixView::OnActivateView(bool activate)
{
    if (!activate)
        return;
    UpdateConnectMenuText();
    // The function-key bar shows this window's keys.
    for (int k = 0; k < CFunctionKeysParameter::kKeyCount; ++k)
        m_frame.SetFunctionKeyText(
            IFrameServices::kFirstKeyId + static_cast<unsigned>(k), m_functionKeys.GetKeyName(k));
    m_frame.ShowFunctionKeyBar(m_functionKeys.m_bShowKeys);
}

// ---- Notifications ---------------------------------------------------------------------------------

void CVantrixView::OnNotify(unsigned message, std::uintptr_t wParam, std::intptr_t lParam)
{
    switch (message) {
    case kComMessage:
        // The pipeline sets the handshake whatever happens, so the watch thread always goes on.
        m_port.NewTurn();
        m_pipeline.OnComMessage(wParam, lParam);
        // The port is closed only once everything the device sent before it went has been shown.
        if (lParam == kComConnectionLost)
            m_bConnectionLost = true;
        ScheduleDrain();
        break;
    case kSendProgress:
        m_comm.OnSendProgress(wParam, lParam);
        break;
    case kEndOfTransmission:
        m_bTransmitting = FALSE;
        m_comm.OnEndOfTransmission();
        break;
    default:
        break;
    }
}

void CVantrixView::ScheduleDrain()
{
    // A receive under way (its command line opened a dialog) schedules the rest when it ends.
    if (m_bDrainPosted || m_bDestroyed || !m_comm.IsOpen() || m_pipeline.IsReceiving())
        return;
    if (m_port.Waiting() == 0) {
        if (m_bConnectionLost)
            OnConnectionLost();
        return;
    }
    m_bDrainPosted = true;
    // Queued behind what waits already (paint, input, timers), so the window stays responsive.
    QMetaObject::invokeMethod(
        this, [this] { OnDrain(); }, Qt::QueuedConnection);
}

void CVantrixView::OnDrain()
{
    m_bDrainPosted = false;
    if (m_bDestroyed || !m_comm.IsOpen())
        return;
    m_port.NewTurn();
    m_pipeline.ReceiveWaiting();
    ScheduleDrain();
}

void CVantrixView::ShowReceivedCount(std::uint64_t totalBytes)
{
    m_frame.PostReceivedCount(static_cast<std::intptr_t>(totalBytes));
}

void CVantrixView::ReportError(const CString& message)
{
    // A modeless box, so that no nested event loop runs inside the receive routine and the line goes on;
    // further errors are added to the box that is open.
    const QString text = Cp1252ToQString(message);
    if (m_pErrorBox) {
        QString shown = m_pErrorBox->text();
        if (shown.count(QLatin1Char('\n')) < 20)
            m_pErrorBox->setText(shown + QLatin1Char('\n') + text);
        return;
    }
    m_pErrorBox
        = new QMessageBox(QMessageBox::Warning, AppTitle(), text, QMessageBox::Ok, m_frame.FrameWidget());
    m_pErrorBox->setAttribute(Qt::WA_DeleteOnClose);
    m_pErrorBox->setModal(false);
    m_pErrorBox->show();
}

bool CVantrixView::StartTimer(unsigned long milliseconds, std::function<void()> callback)
{
    QTimer::singleShot(
        static_cast<int>(std::min<unsigned long>(milliseconds, INT_MAX)), this, std::move(callback));
    return true;
}

// ---- Transmission status ---------------------------------------------------------------------------

void CVantrixView::ShowMessage(const CString& text)
{
    m_frame.SetPaneText(IFrameServices::kMessagePane, Cp1252ToQString(text));
}

void CVantrixView::ShowProgress()
{
    m_frame.ShowProgress(0);
}

void CVantrixView::SetProgress(int percent)
{
    m_frame.ShowProgress(percent);
}

void CVantrixView::ShowElapsed(const CString& elapsed)
{
    m_frame.SetPaneText(IFrameServices::kTimePane, Cp1252ToQString(elapsed));
}

void CVantrixView::HideProgress()
{
    m_frame.HideProgress();
}

void CVantrixView::ReportUnwritten(std::uint64_t unwritten, std::uint64_t total, std::uint64_t dropped)
{
    m_frame.SetPaneText(IFrameServices::kMessagePane,
        QStringLiteral("%1 of %2 bytes could not be sent (%3 since the port was opened).")
            .arg(unwritten)
            .arg(total)
            .arg(dropped));
}

std::optional<std::uint32_t> CVantrixView::AskSerialNumber()
{
    if (m_askSerialNumber)
        return m_askSerialNumber();
    CSerialNumberDlg dialog(m_frame.FrameWidget());
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    std::uint32_t number = 0;
    dialog.GetSerialNumber(number);
    return number;
}

// ---- Commands --------------------------------------------------------------------------------------

void CVantrixView::OnFunctionKey(int key)
{
    CString caption;
    m_frame.GetFunctionKeyText(IFrameServices::kFirstKeyId + static_cast<unsigned>(key), caption);
    if (caption.empty()) {
        QApplication::beep();
    } else {
        try {
            m_comm.SendCommand(m_functionKeys.GetKeyCommand(key));
        } catch (const CInvalidArgException& e) {
            QMessageBox::warning(m_frame.FrameWidget(), AppTitle(), QString::fromLocal8Bit(e.what()));
        }
    }
    setFocus();
}

QString CVantrixView::ChooseFile(const QString& title, const QString& dir, const QString& filter, bool save)
{
    if (m_chooseFile)
        return m_chooseFile(title, dir, filter);
    if (save)
        return QFileDialog::getSaveFileName(m_frame.FrameWidget(), title, dir, filter);
    return QFileDialog::getOpenFileName(m_frame.FrameWidget(), title, dir, filter);
}

void CVantrixView::OnSendFile()
{
    CString extension, filter;
    CParse parse("\n");
    parse.LoadTokens(strid::kAllFilesFilter, extension, filter);
    const QString path = ChooseFile(QStringLiteral("Send File"), PathText(DriverDirectory()),
        FileDialogFilters(Cp1252ToQString(filter)).join(QStringLiteral(";;")), false);
    if (path.isEmpty())
        return;
    const CString file = QFile::encodeName(path).toStdString();
    m_frame.SetPaneText(IFrameServices::kMessagePane, QStringLiteral("Sending file %1").arg(path));
    QThread::msleep(1);
    QCoreApplication::processEvents();
    m_bTransmitting = TRUE;
    if (!m_comm.StartFileSend(file)) {
        // No end-of-transmission message will come for this file; Stop stays enabled only for a
        // transmission that does run (a "^$F" of a function key).
        m_bTransmitting = m_comm.IsSendingFile() ? TRUE : FALSE;
        m_frame.SetPaneText(IFrameServices::kMessagePane,
            m_comm.IsSendingFile() ? QStringLiteral("%1 was not sent: another file is being sent.").arg(path)
                                   : QStringLiteral("%1 was not sent.").arg(path));
        return;
    }
    m_frame.SetPaneText(IFrameServices::kMessagePane, Cp1252ToQString(LoadString(strid::kIdleMessage)));
}

void CVantrixView::OnStopTransmission()
{
    m_comm.StopTransmission();
}

void CVantrixView::OnFileSave(bool askName)
{
    QString path = m_document.GetPathName();
    if (askName || path.isEmpty()) {
        path = ChooseFile(QStringLiteral("Save As"), path.isEmpty() ? m_document.GetTitle() : path,
            QStringLiteral("All Files (*)"), true);
        if (path.isEmpty())
            return;
    }
    QString error;
    if (!m_document.OnSaveDocument(path, error)) {
        QMessageBox::warning(
            m_frame.FrameWidget(), AppTitle(), QStringLiteral("%1 could not be saved.\n%2").arg(path, error));
        return;
    }
    m_app.AddToRecentFileList(m_document.GetPathName());
    if (auto* frame = parentWidget())
        frame->setWindowTitle(m_document.GetTitle());
}

void CVantrixView::OnPrint(bool preview)
{
    QPrinter& printer = m_app.SharedPrinter();
    printer.setDocName(m_document.GetTitle());
    if (preview) {
        QPrintPreviewDialog dialog(&printer, m_frame.FrameWidget());
        connect(&dialog, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* p) { PrintText(*p); });
        dialog.exec();
        return;
    }
    QPrintDialog dialog(&printer, m_frame.FrameWidget());
    if (dialog.exec() == QDialog::Accepted)
        PrintText(printer);
}

bool CVantrixView::OnCommand(unsigned id)
{
    if (id >= cmd::kFunctionKeyFirst && id <= cmd::kFunctionKeyLast) {
        OnFunctionKey(static_cast<int>(id - cmd::kFunctionKeyFirst));
        return true;
    }
    switch (id) {
    case cmd::kConnectInstrument:
        OnConnectDisconnect();
        return true;
    case cmd::kOptions:
        OnOptions();
        return true;
    case cmd::kSendFile:
        OnSendFile();
        return true;
    case cmd::kStopTransmission:
        OnStopTransmission();
        return true;
    case cmd::kV24Printer:
        m_v24Printer.OnV24Printer();
        return true;
    case cmd::kReceiveLog:
        OnReceiveLogSettings();
        return true;
    case cmd::kFileSave:
        OnFileSave(false);
        return true;
    case cmd::kFileSaveAs:
        OnFileSave(true);
        return true;
    case cmd::kFilePrint:
    case cmd::kFilePrintDirect:
        OnPrint(false);
        return true;
    case cmd::kFilePrintPreview:
        OnPrint(true);
        return true;
    case cmd::kEditUndo:
        undo();
        return true;
    case cmd::kEditCut:
        cut();
        return true;
    case cmd::kEditCopy:
        copy();
        return true;
    case cmd::kEditPaste:
        paste();
        return true;
    default:
        return false;
    }
}

bool CVantrixView::OnUpdateCommand(unsigned id, CCmdUI& ui)
{
    if (id >= cmd::kFunctionKeyFirst && id <= cmd::kFunctionKeyLast)
        return true;
    const bool hasSelection = textCursor().hasSelection();
    switch (id) {
    case cmd::kConnectInstrument:
    case cmd::kSendFile:
        ui.enabled = m_bConnectRequested;
        return true;
    case cmd::kStopTransmission:
        // Also while a close waits for the output: Stop cuts the wait short.
        ui.enabled = m_bTransmitting != FALSE || m_closer.IsDraining();
        return true;
    case cmd::kReceiveLog:
        ui.enabled = !m_strDriverPath.empty();
        return true;
    case cmd::kV24Printer:
        // A mode that is on can always be switched off.
        ui.enabled = m_v24Printer.IsAvailable() || m_v24Printer.IsOn();
        ui.checked = m_v24Printer.IsOn();
        return true;
    case cmd::kOptions:
    case cmd::kFileSave:
    case cmd::kFileSaveAs:
    case cmd::kFilePrint:
    case cmd::kFilePrintDirect:
    case cmd::kFilePrintPreview:
        return true;
    case cmd::kEditUndo:
        ui.enabled = IsViewEnabled() && document()->isUndoAvailable();
        return true;
    case cmd::kEditCut:
        ui.enabled = IsViewEnabled() && hasSelection;
        return true;
    case cmd::kEditCopy:
        ui.enabled = hasSelection;
        return true;
    case cmd::kEditPaste:
        ui.enabled = IsViewEnabled() && canPaste();
        return true;
    default:
        return false;
    }
}
