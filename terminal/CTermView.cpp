// The terminal window: creation and destruction, the engine's notifications and the commands.
#include "terminal/CTermView.h"

#include "editors/CTerminalSheet.h"
#include "editors/DriverCommands.h"
#include "records/CInvalidArgException.h"
#include "records/DriverDirectory.h"
#include "records/DriverFiles.h"
#include "res/Strings.h"
#include "script/CParse.h"
#include "session/CSerialNumberDlg.h"
#include "session/CSharedAppState.h"
#include "session/CTextPrinter.h"
#include "session/CommandIds.h"
#include "session/Cp1252Text.h"
#include "session/FileDialogFilter.h"
#include "session/IFrameServices.h"
#include "terminal/CPdqcomm.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QStyle>
#include <QThread>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>

namespace {

// One event type for every engine notification of a terminal window, registered once.
QEvent::Type NotifyEventType()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

class CTermNotifyEvent : public QEvent {
public:
    CTermNotifyEvent(unsigned message, std::uintptr_t wParam, std::intptr_t lParam)
        : QEvent(NotifyEventType())
        , m_nMessage(message)
        , m_wParam(wParam)
        , m_lParam(lParam)
    {
    }
    unsigned m_nMessage;
    std::uintptr_t m_wParam;
    std::intptr_t m_lParam;
};

QString PathText(const std::string& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path));
}

QString AppTitle()
{
    return Cp1252ToQString(LoadString(strid::kAppTitle));
}

QString IdlePrompt()
{
    return Cp1252ToQString(LoadString(strid::kIdleMessage));
}

} // namespace

CTermView::CTermView(
    CSharedAppState& app, IFrameServices& frame, const QString& title, CString driverPath, QWidget* parent)
    : QFrame(parent)
    , m_app(app)
    , m_frame(frame)
    , m_document(title)
    , m_strDriverPath(std::move(driverPath))
    , m_closer(
          m_comm,
          [this](const QString& text) {
              if (!text.isEmpty())
                  m_frame.SetPaneText(IFrameServices::kMessagePane, text);
          },
          nullptr)
{
    // The thin dialog border of the frame, which has no caption and no sizing border.
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_document.OnNewDocument();
}

CTermView::~CTermView()
{
    if (!m_bDestroyed)
        OnDestroy();
    ClosePortForDestroy();
}

// ---- Creation and destruction ----------------------------------------------------------------------

BOOL CTermView::OnCreate()
{
    LoadDriverFile();

    // The engine's control: a child of this view with id 3047, which makes this view the target of the
    // engine's notifications.
    m_pControl = new CPdqcomm(this, CPdqcomm::kControlId);
    static_cast<QVBoxLayout*>(layout())->addWidget(m_pControl, 0, Qt::AlignCenter);
    if (!m_comm.Create(this, m_pControl)) {
        m_frame.SetPaneText(IFrameServices::kMessagePane, QString::fromStdString(m_comm.LastErrorText()));
        return FALSE;
    }
    m_comm.SetPortMap(m_app.GetPortMap());
    m_comm.SetTerminal(&m_terminal);
    m_comm.SetCommandFile(&m_app.m_fileCommand);
    m_comm.SetTransmitStatus(this);
    m_comm.SetSerialNumberSource(this);

    // What is typed into the control comes to this view (OnChar), never to the control's own echo.
    m_pControl->SetClient(this);

    ApplySettings();

    m_functionKeys.PadKeys();
    ShowKeys();
    FocusControl();
    return TRUE;
}

void CTermView::LoadDriverFile()
{
    if (m_strDriverPath.empty())
        return;
    const DriverFileResult result
        = ReadTerminalDriver(m_strDriverPath, m_commParameter, m_terminal, m_functionKeys);
    if (!result) {
        // The window opens all the same, with what could be read and defaults for the rest; pane 0 tells
        // why its port may not open (ConfigurePort adds the port's own reason).
        m_bDriverDamaged = result.status == DriverFileStatus::Damaged;
        m_strDriverProblem = QString::fromLocal8Bit(result.message);
        m_frame.SetPaneText(IFrameServices::kMessagePane, m_strDriverProblem);
    }
}

void CTermView::SaveDriverFile()
{
    if (m_strDriverPath.empty())
        return;
    m_functionKeys.PadKeys();
    const QString filter
        = Cp1252ToQString(LoadString(strid::kTerminalDriverFilter)).section(QLatin1Char('\n'), 1);
    const SavePathChooser chooseOther
        = [this, filter](QWidget*, const std::string& suggestion) -> std::optional<std::string> {
        const QString path = ChooseFile(QStringLiteral("Save Terminal Driver As"), PathText(suggestion),
            FileDialogFilters(filter).join(QStringLiteral(";;")), true);
        if (path.isEmpty())
            return std::nullopt;
        return QFile::encodeName(path).toStdString();
    };
    SaveTerminalDriver(m_frame.FrameWidget(), m_strDriverPath,
        { m_commParameter, m_terminal, m_functionKeys }, m_bDriverDamaged ? m_strDriverPath : std::string(),
        chooseOther);
}

void CTermView::ClosePortForDestroy()
{
    m_comm.StopTransmission();
    m_comm.SetPortOpen(FALSE);
    m_comm.JoinFileThread();
    m_bAcceptPosts.store(false);
}

void CTermView::OnDestroy()
{
    if (m_bDestroyed)
        return;
    m_bDestroyed = true;
    m_closer.Abandon();
    ClosePortForDestroy();
    m_frame.ShowFunctionKeyBar(FALSE);
    // The control's typed characters no longer come here.
    if (m_pControl)
        m_pControl->SetClient(nullptr);
    SaveDriverFile();
}

// ---- Settings and size -----------------------------------------------------------------------------

void CTermView::ApplySettings()
{
    ShowPortState(m_comm.SetupTerminal(m_commParameter, m_terminal));

    // The frame: the control's client area, the borders and the room of a vertical scroll bar.
    const int border = 1;
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const QSize client = m_pControl->ClientSize();
    const int width = client.width() + 2 * border + 10 + scrollBar;
    const int height = client.height() + 4 * border + 8;
    QMdiSubWindow* frame = Frame();
    if (!frame) {
        setFixedSize(width, height);
        return;
    }
    QSize area = frame->size();
    if (QMdiArea* mdi = frame->mdiArea())
        area = mdi->viewport()->size();
    const int x = std::max(0, (area.width() - width) / 2);
    const int y = std::max(0, (area.height() - height) / 2);
    frame->setFixedSize(width, height);
    frame->move(x, y);
    frame->update();
}

BOOL CTermView::ConfigurePort()
{
    const BOOL opened = m_comm.Configure(m_commParameter);
    ShowPortState(opened);
    return opened;
}

void CTermView::ShowPortState(BOOL opened)
{
    m_bConnectionLost = false;
    QString text;
    if (!opened) {
        text = QString::fromStdString(m_comm.LastErrorText());
        if (text.isEmpty())
            text = QStringLiteral("The port of this terminal is not open.");
        text += QStringLiteral(" Options opens it again.");
    } else {
        QStringList warnings;
        for (const std::string& warning : m_comm.ConnectWarnings())
            warnings << QString::fromStdString(warning);
        text = warnings.isEmpty() ? IdlePrompt() : warnings.join(QLatin1Char(' '));
    }
    // A driver that could not be read is named first: it is why the settings are the defaults.
    if (!opened && !m_strDriverProblem.isEmpty())
        text = m_strDriverProblem + QLatin1Char(' ') + text;
    m_frame.SetPaneText(IFrameServices::kMessagePane, text);
}

void CTermView::ShowKeys()
{
    for (int k = 0; k < CFunctionKeysParameter::kKeyCount; ++k)
        m_frame.SetFunctionKeyText(
            IFrameServices::kFirstKeyId + static_cast<unsigned>(k), m_functionKeys.GetKeyName(k));
    m_frame.ShowFunctionKeyBar(m_functionKeys.m_bShowKeys);
}

void CTermView::FocusControl()
{
    if (m_pControl)
        m_pControl->setFocus();
}

QMdiSubWindow* CTermView::Frame() const
{
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w))
            return sub;
    }
    return nullptr;
}

void CTermView::OnActivateView(bool activate)
{
    if (!activate)
        return;
    // The function-key bar shows this window's keys.
    ShowKeys();
    FocusControl();
}

// ---- Notifications and receiving -------------------------------------------------------------------

void CTermView::Post(unsigned message, std::uintptr_t wParam, std::intptr_t lParam)
{
    if (!m_bAcceptPosts.load())
        return;
    QCoreApplication::postEvent(this, new CTermNotifyEvent(message, wParam, lParam));
}

bool CTermView::event(QEvent* event)
{
    if (event->type() != NotifyEventType())
        return QFrame::event(event);
    const auto* notify = static_cast<CTermNotifyEvent*>(event);
    try {
        switch (notify->m_nMessage) {
        case kComMessage:
            OnComMessage(notify->m_wParam, notify->m_lParam);
            break;
        case kSendProgress:
            m_comm.OnSendProgress(notify->m_wParam, notify->m_lParam);
            break;
        case kEndOfTransmission:
            m_bTransmitting = FALSE;
            m_comm.OnEndOfTransmission();
            break;
        default:
            break;
        }
    } catch (...) {
        // No exception may leave an event handler, and the watch thread must go on.
        if (notify->m_nMessage == kComMessage)
            m_comm.m_hHandshake.Set();
    }
    return true;
}

void CTermView::OnComMessage(std::uintptr_t, std::intptr_t lParam)
{
    if (m_bDestroyed) {
        m_comm.m_hHandshake.Set();
        return;
    }
    if ((lParam & kComRxChar) != 0)
        OnReceive();
    // The port is closed only once everything the device sent before it went has been shown.
    if (lParam == kComConnectionLost)
        m_bConnectionLost = true;
    m_comm.m_hHandshake.Set();
    ScheduleDrain();
}

void CTermView::OnReceive()
{
    if (m_comm.GetLastEvent() != kEventRxChar || m_comm.GetInputCount() < 1)
        return;
    ReceiveSlices();
}

void CTermView::ReceiveSlices()
{
    if (!m_pControl)
        return;
    QElapsedTimer turn;
    turn.start();
    char buffer[kSliceBytes];
    while (m_comm.IsOpen()) {
        const int n = m_comm.ReadBytes(buffer, kSliceBytes);
        if (n <= 0)
            break;
        ShowReceived(buffer, static_cast<std::size_t>(n));
        if (turn.elapsed() >= kTurnBudgetMs)
            break;
    }
}

void CTermView::ShowReceived(const char* bytes, std::size_t size)
{
    m_nReceivedBytes += size;
    m_strDisplay.assign(bytes, size);
    if (m_terminal.m_bReceiveCrLf) {
        // A carriage return is shown followed by a line feed.
        const auto crs = static_cast<std::size_t>(std::count(bytes, bytes + size, '\r'));
        if (crs > 0) {
            m_strDisplay.clear();
            m_strDisplay.reserve(size + crs);
            for (const char* p = bytes; p < bytes + size;) {
                const char* cr = static_cast<const char*>(
                    std::memchr(p, '\r', static_cast<std::size_t>(bytes + size - p)));
                if (!cr) {
                    m_strDisplay.append(p, bytes + size);
                    break;
                }
                m_strDisplay.append(p, cr + 1);
                m_strDisplay += '\n';
                p = cr + 1;
            }
        }
    }
    m_pControl->SetText(m_strDisplay);
}

void CTermView::ScheduleDrain()
{
    if (m_bDrainPosted || m_bDestroyed || !m_comm.IsOpen())
        return;
    if (m_comm.GetInputCountFull() == 0) {
        if (m_bConnectionLost)
            OnConnectionLost();
        return;
    }
    m_bDrainPosted = true;
    // Queued behind what waits already (paint, keys, timers), so the window answers during a flood.
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_bDrainPosted = false;
            if (m_bDestroyed)
                return;
            ReceiveSlices();
            ScheduleDrain();
        },
        Qt::QueuedConnection);
}

void CTermView::OnConnectionLost()
{
    m_bConnectionLost = false;
    const QString device = PathText(m_comm.GetDevicePath());
    m_comm.SetPortOpen(FALSE);
    m_frame.SetPaneText(IFrameServices::kMessagePane,
        QStringLiteral("Connection lost: %1 went away. Options opens it again.").arg(device));
}

// ---- Typing ----------------------------------------------------------------------------------------

void CTermView::OnTerminalChars(const CString& chars)
{
    for (const char c : chars)
        OnChar(static_cast<unsigned char>(c));
}

void CTermView::OnTerminalSend(const CString& bytes)
{
    m_comm.Send(bytes);
}

void CTermView::OnChar(unsigned c)
{
    m_comm.OnChar(c);
}

// ---- Transmission status ---------------------------------------------------------------------------

void CTermView::ShowMessage(const CString& text)
{
    m_frame.SetPaneText(IFrameServices::kMessagePane, Cp1252ToQString(text));
}

void CTermView::ShowProgress()
{
    m_frame.ShowProgress(0);
}

void CTermView::SetProgress(int percent)
{
    m_frame.ShowProgress(percent);
}

void CTermView::ShowElapsed(const CString& elapsed)
{
    m_frame.SetPaneText(IFrameServices::kTimePane, Cp1252ToQString(elapsed));
}

void CTermView::HideProgress()
{
    m_frame.HideProgress();
}

void CTermView::ReportUnwritten(std::uint64_t unwritten, std::uint64_t total, std::uint64_t dropped)
{
    m_frame.SetPaneText(IFrameServices::kMessagePane,
        QStringLiteral("%1 of %2 bytes could not be sent (%3 since the port was opened).")
            .arg(unwritten)
            .arg(total)
            .arg(dropped));
}

std::optional<std::uint32_t> CTermView::AskSerialNumber()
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

void CTermView::OnFunctionKey(int key)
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
    FocusControl();
}

void CTermView::OnOptions()
{
    // What the line sent before the port closes is shown first.
    while (m_comm.IsOpen() && m_comm.GetInputCountFull() > 0)
        ReceiveSlices();
    // What the line took goes out before the port closes; the sheet follows once it has.
    if (m_comm.IsOpen() || m_closer.IsDraining()) {
        if (!m_closer.Close([this] { EditOptions(); }))
            return;
    }
    EditOptions();
}

void CTermView::EditOptions()
{
    if (m_comm.IsOpen())
        m_comm.SetPortOpen(FALSE);
    int page = g_nTerminalOptionsPage;
    const bool confirmed
        = EditTerminalRecords(m_frame.FrameWidget(), { m_commParameter, m_terminal, m_functionKeys }, page);
    if (confirmed)
        g_nTerminalOptionsPage = page;
    // Opened again in either case: with the old settings after Cancel, the new ones after OK. The
    // control keeps its rows, columns, emulation, cursor, scroll bar and echo until the next window.
    ConfigurePort();
    if (confirmed)
        ShowKeys();
    FocusControl();
}

QString CTermView::ChooseFile(const QString& title, const QString& dir, const QString& filter, bool save)
{
    if (m_chooseFile)
        return m_chooseFile(title, dir, filter);
    if (save)
        return QFileDialog::getSaveFileName(m_frame.FrameWidget(), title, dir, filter);
    return QFileDialog::getOpenFileName(m_frame.FrameWidget(), title, dir, filter);
}

void CTermView::OnSendFile()
{
    CString extension, filter;
    CParse parse("\n");
    parse.LoadTokens(strid::kAllFilesFilter, extension, filter);
    const QString path = ChooseFile(QStringLiteral("Send File"), PathText(DriverDirectory()),
        FileDialogFilters(Cp1252ToQString(filter)).join(QStringLiteral(";;")), false);
    if (path.isEmpty())
        return;
    m_frame.SetPaneText(IFrameServices::kMessagePane, QStringLiteral("Sending file %1").arg(path));
    QThread::msleep(1);
    QCoreApplication::processEvents();
    m_bTransmitting = TRUE;
    if (!m_comm.StartFileSend(QFile::encodeName(path).toStdString())) {
        // No end of transmission will come for a file that did not start.
        m_bTransmitting = m_comm.IsSendingFile() ? TRUE : FALSE;
        m_frame.SetPaneText(IFrameServices::kMessagePane,
            m_comm.IsSendingFile() ? QStringLiteral("%1 was not sent: another file is being sent.").arg(path)
                                   : QStringLiteral("%1 was not sent.").arg(path));
        return;
    }
    m_frame.SetPaneText(IFrameServices::kMessagePane, IdlePrompt());
}

void CTermView::OnStopTransmission()
{
    m_comm.StopTransmission();
}

void CTermView::OnCloseTerminal()
{
    m_frame.ShowFunctionKeyBar(FALSE);
    // The frame's close lets what the line took go out before the port closes.
    if (QMdiSubWindow* frame = Frame())
        frame->close();
    else if (m_pControl)
        m_comm.SetPortOpen(FALSE);
}

bool CTermView::FinishTransmission(std::function<void()> closeAgain)
{
    if (!m_comm.IsOpen() && !m_closer.IsDraining())
        return true;
    return m_closer.Close(std::move(closeAgain));
}

// ---- Printing --------------------------------------------------------------------------------------

QString CTermView::ScreenText() const
{
    QString text;
    if (!m_pControl)
        return text;
    const CTerminalScreen& screen = m_pControl->Screen();
    for (int line = -screen.ScrollBackCount(); line < screen.Rows(); ++line) {
        const std::string row = screen.LineText(line);
        text += QString::fromUtf8(row.data(), static_cast<qsizetype>(row.size()));
        text += QLatin1Char('\n');
    }
    return text;
}

bool CTermView::PrintScreen(QPrinter& printer)
{
    printer.setPageMargins(QMarginsF(0.5, 0.5, 0.5, 0.5), QPageLayout::Inch);
    // The painter's origin at the paper's corner: the text printer measures the margins itself. The
    // printer is shared with Print Setup, so it is left as it was found.
    const bool fullPage = printer.fullPage();
    printer.setFullPage(true);
    QPainter painter;
    if (!painter.begin(&printer)) {
        printer.setFullPage(fullPage);
        return false;
    }
    CTextPrinter pages(painter, printer.pageLayout(), printer.resolution(),
        m_pControl ? m_pControl->GetFont() : font(), [&printer] { return printer.newPage(); });
    pages.Add(ScreenText());
    pages.Finish();
    painter.end();
    printer.setFullPage(fullPage);
    return !pages.Failed();
}

void CTermView::OnPrint(bool preview)
{
    QPrinter& printer = m_app.SharedPrinter();
    printer.setDocName(m_document.GetTitle());
    if (preview) {
        QPrintPreviewDialog dialog(&printer, m_frame.FrameWidget());
        connect(
            &dialog, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* p) { PrintScreen(*p); });
        dialog.exec();
        return;
    }
    QPrintDialog dialog(&printer, m_frame.FrameWidget());
    if (dialog.exec() == QDialog::Accepted)
        PrintScreen(printer);
}

bool CTermView::OnCommand(unsigned id)
{
    if (id >= cmd::kFunctionKeyFirst && id <= cmd::kFunctionKeyLast) {
        OnFunctionKey(static_cast<int>(id - cmd::kFunctionKeyFirst));
        return true;
    }
    switch (id) {
    case cmd::kTerminalEmulation: // "&Close Terminal" in the terminal window's menu
        OnCloseTerminal();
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
    case cmd::kFilePrint:
    case cmd::kFilePrintDirect:
        OnPrint(false);
        return true;
    case cmd::kFilePrintPreview:
        OnPrint(true);
        return true;
    case cmd::kEditCopy:
        if (m_pControl)
            m_pControl->Copy();
        return true;
    case cmd::kEditPaste:
        if (m_pControl)
            m_pControl->Paste();
        return true;
    case cmd::kEditCut:
    case cmd::kEditUndo:
        return true;
    default:
        return false;
    }
}

bool CTermView::OnUpdateCommand(unsigned id, CCmdUI& ui)
{
    if (id >= cmd::kFunctionKeyFirst && id <= cmd::kFunctionKeyLast)
        return true;
    switch (id) {
    case cmd::kTerminalEmulation:
    case cmd::kOptions:
    case cmd::kSendFile:
    case cmd::kFilePrint:
    case cmd::kFilePrintDirect:
    case cmd::kFilePrintPreview:
        return true;
    case cmd::kStopTransmission:
        // Also while a close waits for the output: Stop cuts the wait short.
        ui.enabled = m_bTransmitting != FALSE || m_closer.IsDraining();
        return true;
    case cmd::kEditCopy:
        ui.enabled = m_pControl && !m_pControl->SelectedText().isEmpty();
        return true;
    case cmd::kEditPaste:
        ui.enabled = !QApplication::clipboard()->text().isEmpty();
        return true;
    case cmd::kEditCut:
    case cmd::kEditUndo:
        // The screen is not edited.
        ui.enabled = false;
        return true;
    default:
        return false;
    }
}
