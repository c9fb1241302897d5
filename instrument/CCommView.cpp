// The base instrument view: its session, the window's text and the connected state.
#include "instrument/CCommView.h"

#include "instrument/CNewWindowView.h"
#include "records/Cp1252.h"
#include "script/CParse.h"
#include "session/CTextPrinter.h"
#include "session/Cp1252Text.h"
#include "session/PrintCommand.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QMimeData>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTextDocument>

CCommView::CCommView(CSharedAppState& app, IFrameServices& frame, QWidget* parent)
    : QPlainTextEdit(parent)
    , m_session(app, frame, m_commParameter, m_terminal)
    , m_comm(m_session.Comm())
    , m_text(*document())
    , m_follower(*this, [this] { TakeRange(); })
{
    m_session.SetFunctionKeys(&m_functionKeys);
    m_flushTimer.setSingleShot(true);
    m_flushTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_flushTimer, &QTimer::timeout, this, &CCommView::FlushDisplay);
    // Long lines wrap at the window edge; no horizontal scrolling.
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_text.SetDimmedColor(palette().color(QPalette::Disabled, QPalette::Text));
}

CCommView::~CCommView()
{
    // The other windows on the text must not outlive its document.
    for (const QPointer<CNewWindowView>& window : m_textWindows)
        if (window)
            window->Detach();
}

// ---- Text ------------------------------------------------------------------------------------------

void CCommView::AppendDisplayText(const CString& text)
{
    m_text.AppendCp1252(text);
    StartFlushTimer();
}

void CCommView::AppendDimmedText(const CString& text)
{
    m_text.AppendCp1252(text, CWindowText::Style::Dimmed);
    StartFlushTimer();
}

void CCommView::StartFlushTimer()
{
    if (m_text.PendingSize() > CWindowText::kMaxPending) {
        FlushDisplay();
        return;
    }
    // Text goes in at the end of this turn of the event loop, but during a flood no more often than a
    // screen shows frames: each flush lays out and paints the end of the text once, however much came.
    if (!m_flushTimer.isActive()) {
        const qint64 since = m_lastFlush.isValid() ? m_lastFlush.elapsed() : kFlushInterval.count();
        m_flushTimer.start(std::chrono::milliseconds(std::max<qint64>(0, kFlushInterval.count() - since)));
    }
}

void CCommView::SetModifiedAfterFlush(bool modified)
{
    if (m_text.PendingSize() == 0)
        document()->setModified(modified);
    else
        m_bModifiedAfterFlush = modified;
}

void CCommView::FlushDisplay()
{
    m_flushTimer.stop();
    if (m_text.PendingSize() == 0)
        return;
    m_lastFlush.start();
    KeepFollowing([this] { m_text.Flush(); });
    if (m_bModifiedAfterFlush) {
        document()->setModified(*m_bModifiedAfterFlush);
        m_bModifiedAfterFlush.reset();
    }
}

// ---- Following the end -----------------------------------------------------------------------------

void CCommView::TakeRange()
{
    QResizeEvent same(size(), size());
    QPlainTextEdit::resizeEvent(&same);
}

void CCommView::TakeWidth()
{
    // A resize from another width lays the lines out anew; one of the same size only takes the range.
    QResizeEvent wider(size(), QSize());
    QPlainTextEdit::resizeEvent(&wider);
}

void CCommView::KeepFollowing(const std::function<void()>& change)
{
    // Inserting, moving lines out and laying out again move the scroll bars of every window on the text
    // on their way (a document emptied and filled again passes the top); none of that is the operator
    // scrolling.
    std::vector<CEndFollower*> followers { &m_follower };
    for (const QPointer<CNewWindowView>& window : m_textWindows)
        if (CEndFollower* follower = window ? window->Follower() : nullptr)
            followers.push_back(follower);
    for (CEndFollower* follower : followers)
        follower->BeginChange();
    change();
    for (CEndFollower* follower : followers)
        follower->EndChange();
}

void CCommView::resizeEvent(QResizeEvent* event)
{
    KeepFollowing([&] { QPlainTextEdit::resizeEvent(event); });
}

// ---- Other windows on the text ---------------------------------------------------------------------

void CCommView::AddTextWindow(CNewWindowView* window)
{
    m_textWindows.emplace_back(window);
    // The widest window on a document sets the width its lines wrap at: a narrower one scrolls sideways.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void CCommView::RemoveTextWindow(CNewWindowView* window)
{
    std::erase_if(
        m_textWindows, [window](const QPointer<CNewWindowView>& other) { return !other || other == window; });
    if (m_textWindows.empty())
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The window whose width the shared layout had is gone: this view takes it, then each window left
    // that is wider, so that the widest of them sets it again.
    KeepFollowing([this] {
        TakeWidth();
        for (CNewWindowView* other : TextWindows())
            other->TakeWidth();
    });
}

std::vector<CNewWindowView*> CCommView::TextWindows() const
{
    std::vector<CNewWindowView*> windows;
    for (const QPointer<CNewWindowView>& window : m_textWindows)
        if (window)
            windows.push_back(window);
    return windows;
}

void CCommView::CloseTextWindows()
{
    for (CNewWindowView* window : TextWindows())
        window->CloseWithSource();
}

QMimeData* CCommView::createMimeDataFromSelection() const
{
    auto* mime = new QMimeData;
    mime->setText(m_text.SelectedText(textCursor()));
    return mime;
}

QString CCommView::DocumentText()
{
    FlushDisplay();
    return m_text.WholeText();
}

BOOL CCommView::RefreshControlCharacters()
{
    FlushDisplay();
    const bool show = m_terminal.m_bShowControlChars != FALSE;
    // A view scrolled back stays where it was as far as the new text reaches.
    const int value = verticalScrollBar()->value();
    KeepFollowing([&] { Convert(show); });
    if (!IsFollowing())
        verticalScrollBar()->setValue(std::min(value, verticalScrollBar()->maximum()));
    return TRUE;
}

void CCommView::Convert(bool show)
{
    m_text.Convert([show](QStringView lines) {
        // Line ends take the CR LF form the control-code names show.
        QString text = lines.toString();
        text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
        const CString bytes = QStringToCp1252(text);
        if (show)
            return Cp1252ToQString(CParse::Encode(bytes));
        // Decoding goes line by line: a name without its '>' or a <NUL> ends only its own line.
        if (bytes.find('<') == CString::npos && bytes.find('\0') == CString::npos)
            return Cp1252ToQString(bytes);
        CString decoded;
        std::size_t start = 0;
        while (start < bytes.size()) {
            const std::size_t end = std::min(bytes.find('\n', start), bytes.size() - 1) + 1;
            decoded += CParse::Decode(std::string_view(bytes).substr(start, end - start));
            start = end;
        }
        return Cp1252ToQString(decoded);
    });
}

bool CCommView::SaveText(const QString& path, QString& error)
{
    FlushDisplay();
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        error = file.errorString();
        return false;
    }
    const bool written = m_text.ForEachPiece([&file](QStringView piece) {
        QString text = piece.toString();
        text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
        const std::string bytes = QStringToCp1252(text);
        return file.write(bytes.data(), static_cast<qint64>(bytes.size()))
            == static_cast<qint64>(bytes.size());
    });
    if (!written || !file.flush()) {
        error = file.error() != QFileDevice::NoError ? file.errorString() : m_text.Spool().Error();
        return false;
    }
    file.close();
    return true;
}

bool CCommView::LoadText(const QString& path, QString& error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return false;
    }
    // Read in pieces, so that a long file moves on into the spool as it is read.
    m_text.Clear();
    QByteArray bytes(CTextSpool::kPieceBytes, Qt::Uninitialized);
    for (;;) {
        const qint64 n = file.read(bytes.data(), bytes.size());
        if (n < 0) {
            error = file.errorString();
            return false;
        }
        if (n == 0)
            break;
        m_text.AppendNow(Cp1252ToQString(std::string_view(bytes.constData(), static_cast<std::size_t>(n))));
    }
    moveCursor(QTextCursor::Start);
    return true;
}

bool CCommView::PrintText(QPrinter& printer)
{
    FlushDisplay();
    return PrintTextPages(
        printer, document()->defaultFont(),
        [this](CTextPrinter& pages) {
            m_text.ForEachPiece([&pages](QStringView piece) {
                pages.Add(piece);
                return !pages.Failed();
            });
        },
        tabStopDistance());
}

// ---- Connected state and typing --------------------------------------------------------------------

void CCommView::EnableView(bool enable)
{
    m_bViewEnabled = enable;
    // Not a disabled widget: the text must stay readable, scrollable and copyable while connected.
    setReadOnly(!enable);
    setTextInteractionFlags(
        enable ? Qt::TextEditorInteraction : Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    document()->setUndoRedoEnabled(enable);
}

void CCommView::keyPressEvent(QKeyEvent* event)
{
    const QString text = event->text();
    if (!m_bViewEnabled || text.isEmpty() || (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        // A connected window takes no characters; keys without a character (arrows, pages) and
        // shortcuts keep their usual meaning.
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    const int byte = UnicodeToCp1252(text.at(0).unicode());
    if (byte < 0) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    OnChar(static_cast<unsigned>(byte), event);
}

void CCommView::OnChar(unsigned c, QKeyEvent* event)
{
    if (m_comm.IsOpen()) {
        CString text(1, static_cast<char>(c));
        if (c == '\r' && m_terminal.m_bTransmitCrLf)
            text += '\n';
        m_comm.Send(text);
    }
    if (m_terminal.m_bLocalEcho)
        QPlainTextEdit::keyPressEvent(event);
    else
        event->accept();
}
