// The terminal window: creation and destruction, its size, receiving and typing.
#include "terminal/CTermView.h"

#include "comm/TerminalControl.h"
#include "records/DriverFiles.h"
#include "res/Strings.h"
#include "session/CConnectionPanel.h"
#include "session/CSharedAppState.h"
#include "session/IFrameServices.h"
#include "session/SystemText.h"
#include "terminal/CPdqcomm.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>

CTermView::CTermView(
    CSharedAppState& app, IFrameServices& frame, const QString& title, CString driverPath, QWidget* parent)
    : QFrame(parent)
    , m_session(app, frame, m_commParameter, m_terminal)
    , m_comm(m_session.Comm())
    , m_app(app)
    , m_frame(frame)
    , m_document(title)
    , m_pPanel(new CConnectionPanel(this))
{
    // A missing terminal driver is worth a word; one that cannot be read to its end is written back with
    // what could be read, its original kept as NAME.bak.
    m_session.SetDriver(CDriverFile(
        std::move(driverPath),
        [this](const std::string& path) {
            return ReadTerminalDriver(path, m_commParameter, m_terminal, m_functionKeys);
        },
        [this](const std::string& path) {
            return WriteTerminalDriver(path, m_commParameter, m_terminal, m_functionKeys);
        },
        CDriverFile::Rules { false, true }));
    m_session.SetClient(this);
    m_session.SetFunctionKeys(&m_functionKeys);
    m_session.AttachPanel(m_pPanel, QStringLiteral("Options opens it again."));
    // The thin dialog border of the frame, which has no caption and no sizing border.
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_pPanel);
    // The frame grows and shrinks with the messages above the screen.
    connect(m_pPanel, &CConnectionPanel::heightChanged, this, [this] { FitFrame(false); });
    m_document.OnNewDocument();
}

CTermView::~CTermView()
{
    if (!m_bDestroyed)
        OnDestroy();
}

// ---- Creation and destruction ----------------------------------------------------------------------

BOOL CTermView::OnCreate()
{
    // The window opens all the same, with what could be read and defaults for the rest.
    m_session.ReadDriver();
    m_strDriverName = QFileInfo(m_session.Driver().FileName()).completeBaseName();

    // The engine's control: a child of this view with id 3047.
    m_pControl = new CPdqcomm(this, CPdqcomm::kControlId);
    static_cast<QVBoxLayout*>(layout())->addWidget(m_pControl, 1, Qt::AlignCenter);
    if (!m_session.Create(m_pControl)) {
        m_frame.SetPaneText(IFrameServices::kMessagePane, SystemToQString(m_comm.LastErrorText()));
        return FALSE;
    }

    // What is typed into the control comes to this view (OnChar), never to the control's own echo.
    m_pControl->SetClient(this);
    // A history longer than the driver's, for watching a device's log (the profile's
    // Settings/ScrollBackLines, up to 100,000 rows).
    m_pControl->SetScrollBackLines(m_app.GetProfileInt("Settings", "ScrollBackLines", 0));
    // The line may switch the screen between 80 and 132 columns (DECCOLM): the frame follows.
    connect(m_pControl, &CPdqcomm::ScreenResized, this, [this] { FitFrame(false); });
    // Whatever in the frame is given the focus, typed keys go to the line. When the main window becomes
    // active (at start-up, after a dialog, back from another program) the workspace gives the focus to
    // the first widget of the frame that takes it, a label of the connection bar: the screen takes it
    // back, so that typed keys reach the line without a click.
    setFocusProxy(m_pControl);
    if (QWidget* top = window(); top && top != this)
        top->installEventFilter(this);
    m_pControl->setWhatsThis(
        QStringLiteral("The terminal screen: what the device sends, as the driver's emulation "
                       "shows it. Typed keys go to the line; Ctrl+Shift+C and Ctrl+Shift+V "
                       "copy and paste."));

    ApplySettings();

    m_functionKeys.PadKeys();
    m_session.ShowKeys();
    // Placed once the key bar is there, which takes its height from the workspace.
    PlaceFrame();
    FocusControl();
    return TRUE;
}

void CTermView::OnDestroy()
{
    if (m_bDestroyed)
        return;
    m_bDestroyed = true;
    m_session.Shutdown();
    // The control's typed characters no longer come here.
    if (m_pControl)
        m_pControl->SetClient(nullptr);
    m_functionKeys.PadKeys();
    m_session.WriteBackDriver(strid::kTerminalDriverFilter, QStringLiteral("Save Terminal Driver As"));
}

bool CTermView::FinishTransmission(std::function<void()> closeAgain)
{
    return m_session.FinishTransmission(std::move(closeAgain));
}

// ---- Settings and size -----------------------------------------------------------------------------

void CTermView::ApplySettings()
{
    m_session.SetupTerminal();
    KeepScreenSizeInRange();
    FitFrame(false);
}

void CTermView::KeepScreenSizeInRange()
{
    // A damaged or hostile driver may ask for any size; the control would hold it to its limits and show
    // a screen of one cell. Out of range, the window takes the default size and says so; the driver
    // keeps what it holds.
    const CTerminalParameter defaults;
    const bool rowsOk = m_terminal.m_nRows >= 1 && m_terminal.m_nRows <= CPdqcomm::kMaxRows;
    const bool columnsOk = m_terminal.m_nColumns >= 1 && m_terminal.m_nColumns <= CPdqcomm::kMaxColumns;
    if (rowsOk && columnsOk)
        return;
    const int rows = rowsOk ? m_terminal.m_nRows : defaults.m_nRows;
    const int columns = columnsOk ? m_terminal.m_nColumns : defaults.m_nColumns;
    m_pControl->SetProperty(dispid::kRows, CPropertyValue::I2(static_cast<std::int16_t>(rows)));
    m_pControl->SetProperty(dispid::kColumns, CPropertyValue::I2(static_cast<std::int16_t>(columns)));
    m_pPanel->AddMessage(CMessageBar::Kind::Warning,
        QStringLiteral(
            "The driver asks for a screen of %1 rows and %2 columns, outside the 1 to %3 rows and 1 "
            "to %4 columns a terminal window shows: this window uses %5 rows and %6 columns. Options "
            "sets the size for the next window.")
            .arg(m_terminal.m_nRows)
            .arg(m_terminal.m_nColumns)
            .arg(CPdqcomm::kMaxRows)
            .arg(CPdqcomm::kMaxColumns)
            .arg(rows)
            .arg(columns));
}

void CTermView::FitFrame(bool centre)
{
    if (!m_pControl)
        return;
    const int border = 1;
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const QSize client = m_pControl->ClientSize();
    const int width = client.width() + 2 * border + 10 + scrollBar;
    const int height = client.height() + 4 * border + 8 + m_pPanel->HeightFor(width - 2 * border);
    QMdiSubWindow* frame = Frame();
    if (!frame) {
        setFixedSize(width, height);
        return;
    }
    frame->setFixedSize(width, height);
    QSize area = frame->size();
    if (QMdiArea* mdi = frame->mdiArea())
        area = mdi->viewport()->size();
    if (centre) {
        frame->move(std::max(0, (area.width() - width) / 2), std::max(0, (area.height() - height) / 2));
    } else {
        // A frame that grew (132 columns, a message) stays inside the workspace as far as it fits; the
        // workspace scrolls to the rest.
        frame->move(std::max(0, std::min(frame->x(), area.width() - width)),
            std::max(0, std::min(frame->y(), area.height() - height)));
    }
    frame->update();
}

void CTermView::PlaceFrame()
{
    // The first window sits in the middle of the workspace; a terminal window opened beside others stays
    // where the workspace's cascade put it, so that two never open on top of each other.
    QMdiSubWindow* frame = Frame();
    const bool alone = frame && frame->mdiArea() && frame->mdiArea()->subWindowList().size() <= 1;
    FitFrame(alone);
}

void CTermView::FocusControl()
{
    if (m_pControl)
        m_pControl->setFocus();
}

QMdiSubWindow* CTermView::Frame() const
{
    // Walks up the parents, since the view need not be the frame's direct child. Null means that
    // no MDI window holds it.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w))
            return sub;
    }
    return nullptr;
}

bool CTermView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::WindowActivate && watched == window()) {
        QMdiSubWindow* frame = Frame();
        if (frame && frame->mdiArea() && frame->mdiArea()->activeSubWindow() == frame)
            QTimer::singleShot(0, this, [this] { FocusControl(); });
    }
    return QFrame::eventFilter(watched, event);
}

void CTermView::OnActivateView(bool activate)
{
    if (!activate)
        return;
    // The function-key bar shows this window's keys.
    m_session.ShowKeys();
    FocusControl();
}

// ---- Receiving -------------------------------------------------------------------------------------

void CTermView::OnComMessage(std::uintptr_t, std::intptr_t lParam)
{
    if ((lParam & kComRxChar) != 0)
        OnReceive();
    m_comm.m_hHandshake.Set();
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
    // The time is checked after a slice has been shown, so a turn shows at least one slice if
    // there is input and may run over the budget by the last one.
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
    // Counts the bytes as received, without the line feeds added below.
    m_nReceivedBytes += size;
    m_strDisplay.assign(bytes, size);
    if (m_terminal.m_bReceiveCrLf) {
        // A carriage return is shown followed by a line feed.
        const auto crs = static_cast<std::size_t>(std::count(bytes, bytes + size, '\r'));
        // With no carriage return the plain copy made above is shown as it is.
        if (crs > 0) {
            m_strDisplay.clear();
            m_strDisplay.reserve(size + crs);
            // Copies up to and including each carriage return, then adds a line feed: the 6 bytes
            // "ab\rcd\r" become the 8 bytes "ab\r\ncd\r\n". The reserved size + crs is exactly
            // that length.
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

// ---- Typing ----------------------------------------------------------------------------------------

void CTermView::OnTerminalChars(const CString& chars)
{
    // Goes through unsigned char so that bytes from 0x80 up stay in the range 0 to 255: 0xE4
    // arrives as 228, not as a huge number made from a negative char.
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
