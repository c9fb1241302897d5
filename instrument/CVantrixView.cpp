// The instrument window: creation and destruction, the connection as the window shows it, the receive
// pipeline's host and the timestamps and raw log.
#include "instrument/CVantrixView.h"

#include "instrument/CExcel.h"
#include "instrument/CNewWindowView.h"
#include "instrument/CReceiveLogDlg.h"
#include "printer/CCommPrinter.h"
#include "records/Cp1252.h"
#include "records/DriverFiles.h"
#include "res/Strings.h"
#include "session/CSharedAppState.h"
#include "session/CommandIds.h"
#include "session/Cp1252Text.h"
#include "session/IFrameServices.h"
#include "session/SystemText.h"

#include <QDateTime>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>
#include <climits>

CVantrixView::CVantrixView(CSharedAppState& app, IFrameServices& frame, const QString& title,
    CString driverPath, bool connectRequested, QWidget* parent)
    : CCommView(app, frame, parent)
    , m_app(app)
    , m_frame(frame)
    , m_document(*this, title)
    , m_port(m_comm, CCommPipelinePort::kWindowTurnBudget)
    , m_pipeline(m_script, m_terminal, m_driver, m_port, *this, &m_app.m_fileCommand)
    , m_v24Printer(app, frame)
    , m_pPanel(new CConnectionPanel(this))
    , m_receiveLog(m_comm, m_pipeline)
    , m_publish(m_comm, m_pipeline)
    , m_bConnectRequested(connectRequested)
{
    // The window keeps the path it was created from: its records go back there, whatever later windows
    // do with the application's driver path. A missing driver is a new one; one that is there but cannot
    // be read is worth a word, and is neither connected nor written back unless Options confirms it.
    Session().SetDriver(CDriverFile(
        std::move(driverPath),
        [this](const std::string& path) {
            return ReadInstrumentDriver(
                path, m_driver, m_commParameter, m_terminal, m_functionKeys, m_script);
        },
        [this](const std::string& path) {
            return WriteInstrumentDriver(
                path, m_driver, m_commParameter, m_terminal, m_functionKeys, m_script);
        },
        CDriverFile::Rules {}));
    Session().SetClient(this);
    Session().AttachPanel(m_pPanel, QStringLiteral("Connect Instrument opens it again."));
    m_pipeline.m_bDebugConnection = m_app.GetProfileInt("Settings", "DebugConnection", 0) != 0 ? TRUE : FALSE;
    connect(m_pPanel, &CConnectionPanel::heightChanged, this, [this] { LayoutConnectionPanel(); });
    connect(&m_publish, &CInstrumentPublish::stateChanged, this, [this] { ShowBrokerState(); });
    connect(&m_publish, &CInstrumentPublish::notice, this,
        [this](CMessageBar::Kind kind, const QString& text) { m_pPanel->AddMessage(kind, text); });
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
    // A window made without a driver path (File New before any Connect Instrument) has no driver file.
    Session().ReadDriver(
        QStringLiteral("\nThe window does not connect with what was read; Options shows it."));
    if (m_driver.m_bExcel)
        StartExcel();
    if (!Session().Create())
        return FALSE;
    if (!Session().Driver().IsEmpty()) {
        m_receiveLog.Apply(
            ReceiveLogSettings::Load(m_app, Session().Driver().FileName()), Cp1252ToUtf8(m_driver.m_strName));
    }

    // A driver that could not be read would connect with defaults where its unread part was.
    const bool damaged = Session().Driver().IsDamaged();
    // Before the port opens, so that the first row is published too; only by the window that connects,
    // since the driver's outbox takes one publisher at a time.
    if (!damaged && m_bConnectRequested && !Session().Driver().IsEmpty())
        StartPublishing(PublishSettings::Load(m_app, Session().Driver().FileName()));
    if (!damaged)
        Session().Connect();

    m_functionKeys.PadKeys();
    Session().ShowKeys();
    m_frame.SetPaneText(IFrameServices::kCountPane, QString());

    EnableView(false);
    // Whether the serial-printer mode can be offered, asked without opening a job (a job opened and
    // cancelled would stay in the printer's history for every window opened).
    m_v24Printer.SetMatch(m_app.GetProfileString("Settings", "V24PrinterMatch", CCommPrinter::kDefaultMatch));
    m_v24Printer.LearnAvailability();

    // A window that Connect Instrument did not ask for does not stay connected. Only an open port is
    // toggled: toggling one that failed to open would try again, and a window that then connected
    // could not be disconnected (its Connect item is disabled).
    if (!m_bConnectRequested) {
        if (m_comm.IsOpen()) {
            OnConnectDisconnect();
        } else {
            ShowPortOpen(false);
            if (!damaged)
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

void CVantrixView::OnDestroy()
{
    if (m_bDestroyed)
        return;
    m_bDestroyed = true;
    // A box of the profile's asking is left out when nobody can close it (the exit of a logout).
    if (m_app.GetProfileInt("Settings", "TotalBytesDlg", 0) != 0 && !m_app.m_bUnattendedExit) {
        QMessageBox::information(m_frame.FrameWidget(), StringTableText(strid::kAppTitle),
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
    Session().Shutdown();
    m_pipeline.ReleaseHeldString(); // a string without its end is counted (and shown), not dropped
    const std::string outbox = m_publish.OutboxDir();
    if (const std::uint64_t waiting = m_publish.Stop()) {
        m_frame.SetPaneText(IFrameServices::kMessagePane,
            QStringLiteral("Not yet published: %1 of %2, kept in the outbox %3 for the driver's next window "
                           "or capture.")
                .arg(QString::fromStdString(RowsText(waiting)), m_document.GetTitle(),
                    SystemToQString(outbox)));
    }
    // Ends the print job; printer data that did not print is offered, unless nobody can be asked: the mode
    // then ends as when the window is destroyed, without its question.
    m_v24Printer.SwitchOff(!m_app.m_bUnattendedExit);
    Session().WriteBackDriver(strid::kInstrumentDriverFilter, QStringLiteral("Save Driver As"));
    m_script.DeleteContents();
    // The other windows on the text show nothing of their own.
    CloseTextWindows();
}

bool CVantrixView::FinishTransmission(std::function<void()> closeAgain)
{
    return Session().FinishTransmission(std::move(closeAgain));
}

bool CVantrixView::CanCloseFrame()
{
    if (!m_document.IsModified())
        return true;
    const auto answer = QMessageBox::question(m_frame.FrameWidget(), StringTableText(strid::kAppTitle),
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

BOOL CVantrixView::OnConnectDisconnect()
{
    // Disconnecting a window that waits for its device stops the waiting; the state follows once what
    // the line took has gone, and a second Disconnect cuts the wait short.
    if (Session().IsConnected() || Session().IsDraining()) {
        Session().Disconnect([this] { ShowConnectResult(); });
        return TRUE;
    }
    Session().Connect();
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
    UpdateConnectMenuText();
    ShowCellsLost();
}

void CVantrixView::UpdateConnectMenuText()
{
    // The instrument windows share one menu: only the active one says what it holds.
    if (!m_bActive)
        return;
    // A window that waits for its device is still connected as far as the user is concerned.
    const unsigned id = Session().IsConnected() ? strid::kDisconnectInstrument : strid::kConnectInstrument;
    m_frame.SetConnectMenuText(cmd::kConnectInstrument, StringTableText(id));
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

void CVantrixView::OnConnectionChanged()
{
    // Waiting for the device, the window stays as it was, read-only, and goes on where it left off.
    if (Session().IsWaitingForDevice()) {
        UpdateConnectMenuText();
        ShowCellsLost();
        return;
    }
    ShowPortOpen(m_comm.IsOpen());
}

void CVantrixView::OnConnected(bool reconnected, bool confirmed)
{
    if (!reconnected) {
        m_receiveLog.OnConnected();
        return;
    }
    m_receiveLog.OnReconnected();
    if (confirmed)
        return;
    // What follows may be another instrument's: the raw log and the stamped text say where it began.
    const QString note = CPortSession::UnconfirmedReconnectText(
        QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss")));
    CString stamped;
    if (!m_receiveLog.Note(QStringToCp1252(note), stamped))
        ReportRawLogStop();
    if (stamped.empty())
        return;
    // On a line of its own.
    FlushDisplay();
    if (!document()->lastBlock().text().isEmpty())
        stamped.insert(0, 1, '\r');
    CCommView::AppendDisplayText(stamped);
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

QString CVantrixView::DriverName() const
{
    return Cp1252ToQString(m_driver.m_strName);
}

// ---- Other windows on the text ---------------------------------------------------------------------

int CVantrixView::WindowNumber() const
{
    return TextWindows().empty() ? 0 : 1;
}

int CVantrixView::NumberOf(const CNewWindowView* window) const
{
    const std::vector<CNewWindowView*> windows = TextWindows();
    const auto it = std::find(windows.begin(), windows.end(), window);
    return it == windows.end() ? 0 : static_cast<int>(it - windows.begin()) + 2;
}

void CVantrixView::UpdateWindowTitles()
{
    if (QWidget* frame = parentWidget())
        frame->setWindowTitle(ChildWindowTitle(*this));
    for (CNewWindowView* window : TextWindows()) {
        if (QWidget* frame = window->parentWidget())
            frame->setWindowTitle(ChildWindowTitle(*window));
    }
}

void CVantrixView::FocusWindow()
{
    // A function key pressed in another window on this text leaves the focus there.
    for (CNewWindowView* window : TextWindows()) {
        auto* frame = qobject_cast<QMdiSubWindow*>(window->parentWidget());
        if (frame && frame->mdiArea() && frame->mdiArea()->activeSubWindow() == frame) {
            window->setFocus();
            return;
        }
    }
    setFocus();
}

void CVantrixView::OnActivateView(bool activate)
{
    m_bActive = activate;
    if (!activate)
        return;
    UpdateConnectMenuText();
    // The function-key bar shows this window's keys.
    Session().ShowKeys();
}

// ---- Receiving -------------------------------------------------------------------------------------

void CVantrixView::OnComMessage(std::uintptr_t wParam, std::intptr_t lParam)
{
    // The pipeline sets the handshake whatever happens, so the watch thread always goes on.
    m_port.NewTurn();
    m_pipeline.OnComMessage(wParam, lParam);
    m_publish.Flush();
    ShowUnmatchedCount();
}

void CVantrixView::ReceiveWaiting()
{
    m_port.NewTurn();
    m_pipeline.ReceiveWaiting();
    m_publish.Flush();
    ShowUnmatchedCount();
}

void CVantrixView::OnUnmatchedString(const CString& received, UnmatchedCause)
{
    // In the form of the window's text, after the output strings before it; the pipeline has counted it.
    if (m_bShowUnmatched)
        AppendDimmedText(CReceivePipeline::ConvertForDisplay(received, m_terminal.m_bShowControlChars));
}

QString CVantrixView::UnmatchedText(const CReceivePipeline::UnmatchedCounts& counts)
{
    QStringList parts;
    if (counts.noInputString == 1)
        parts << QStringLiteral("1 string matched no input string");
    else if (counts.noInputString > 1)
        parts << QStringLiteral("%1 strings matched no input string").arg(counts.noInputString);
    if (counts.tooLong == 1)
        parts << QStringLiteral("1 part of a string too long to rewrite");
    else if (counts.tooLong > 1)
        parts << QStringLiteral("%1 parts of strings too long to rewrite").arg(counts.tooLong);
    return parts.join(QStringLiteral(", "));
}

void CVantrixView::ShowUnmatchedCount()
{
    const CReceivePipeline::UnmatchedCounts& counts = m_pipeline.m_unmatched;
    const std::uint64_t total = counts.noInputString + counts.tooLong;
    if (total == m_nUnmatchedShown)
        return;
    m_nUnmatchedShown = total;
    m_pPanel->Bar()->SetField(QStringLiteral("ConnectionUnmatched"), UnmatchedText(counts),
        QStringLiteral("Received strings that the script did not rewrite. Extras > Show Unmatched "
                       "Strings shows them in the text, dimmed."));
}

void CVantrixView::ReceivedRaw(const CString& bytes)
{
    if (!m_receiveLog.Write(bytes))
        ReportRawLogStop();
}

void CVantrixView::ReportRawLogStop()
{
    m_pPanel->AddMessage(CMessageBar::Kind::Error,
        QStringLiteral("The raw log stopped: %1. The window goes on without it.").arg(m_receiveLog.Error()));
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
    m_pErrorBox = new QMessageBox(QMessageBox::Warning, StringTableText(strid::kAppTitle), text,
        QMessageBox::Ok, m_frame.FrameWidget());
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

// ---- Timestamps and raw log ------------------------------------------------------------------------

void CVantrixView::OnReceiveLogSettings()
{
    if (Session().Driver().IsEmpty())
        return;
    const QString defaultFile = SystemToQString(CRawLog::DefaultPattern(Cp1252ToUtf8(m_driver.m_strName)));
    CReceiveLogDlg dialog(
        m_receiveLog.Settings(), m_driver.m_bExcel != 0, defaultFile, m_frame.FrameWidget());
    if (dialog.exec() == QDialog::Accepted)
        ApplyReceiveLogSettings(dialog.Settings());
}

void CVantrixView::ApplyReceiveLogSettings(const ReceiveLogSettings& settings)
{
    if (Session().Driver().IsEmpty())
        return;
    settings.Save(m_app, Session().Driver().FileName());
    m_receiveLog.Apply(settings, Cp1252ToUtf8(m_driver.m_strName));
    // Timestamps switched off take the pipeline's stamper away: publishing needs one for the rows' time.
    m_publish.Attach();
}
