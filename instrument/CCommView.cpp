// The base instrument view: engine notifications as events, the window's text and the connected state.
#include "instrument/CCommView.h"

#include "instrument/Cp1252Text.h"
#include "records/Cp1252.h"
#include "script/CParse.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QMimeData>
#include <QPrinter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextDocumentFragment>

namespace {

// One event type for every engine notification, registered once for the process.
QEvent::Type NotifyEventType()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

class CNotifyEvent : public QEvent {
public:
    CNotifyEvent(unsigned message, std::uintptr_t wParam, std::intptr_t lParam)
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

// The widget's lines end with "\n"; CR LF, a lone CR and a lone LF each end one line, as in a rich-edit
// control. `lastWasCr` carries a CR at the end of one piece to an LF at the start of the next.
QString NormaliseLineEnds(const QString& text, bool& lastWasCr)
{
    QString out;
    out.reserve(text.size());
    for (QChar ch : text) {
        if (ch == QLatin1Char('\n')) {
            if (!lastWasCr)
                out.append(QLatin1Char('\n'));
            lastWasCr = false;
        } else if (ch == QLatin1Char('\r')) {
            out.append(QLatin1Char('\n'));
            lastWasCr = true;
        } else {
            out.append(ch);
            lastWasCr = false;
        }
    }
    return out;
}

// Ends a widget line that the text goes on from; no byte of a driver text maps to it.
constexpr QChar kContinued(0x200B);

} // namespace

CCommView::CCommView(QWidget* parent)
    : QPlainTextEdit(parent)
{
    // Long lines wrap at the window edge; no horizontal scrolling.
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

CCommView::~CCommView()
{
    ClosePortForDestroy();
}

void CCommView::Post(unsigned message, std::uintptr_t wParam, std::intptr_t lParam)
{
    // Called from the engine's threads; posting an event is thread-safe, and a window that is closing
    // takes no more.
    if (!m_bAcceptPosts.load())
        return;
    QCoreApplication::postEvent(this, new CNotifyEvent(message, wParam, lParam));
}

void CCommView::ClosePortForDestroy()
{
    m_comm.StopTransmission();
    m_comm.SetPortOpen(FALSE);
    m_comm.JoinFileThread();
    m_bAcceptPosts.store(false);
}

bool CCommView::event(QEvent* event)
{
    if (event->type() == NotifyEventType()) {
        auto* notify = static_cast<CNotifyEvent*>(event);
        // No exception may leave an event handler.
        try {
            OnNotify(notify->m_nMessage, notify->m_wParam, notify->m_lParam);
        } catch (...) {
            if (notify->m_nMessage == kComMessage)
                m_comm.m_hHandshake.Set();
        }
        FlushDisplay();
        return true;
    }
    return QPlainTextEdit::event(event);
}

// ---- Text ------------------------------------------------------------------------------------------

void CCommView::AppendDisplayText(const CString& text)
{
    m_strPending += NormaliseLineEnds(Cp1252ToQString(text), m_bLastWasCr);
    // Keep a flood from gathering without bound between two flushes.
    if (m_strPending.size() > (1 << 16))
        FlushDisplay();
}

void CCommView::SetModifiedAfterFlush(bool modified)
{
    if (m_strPending.isEmpty())
        document()->setModified(modified);
    else
        m_bModifiedAfterFlush = modified;
}

void CCommView::FlushDisplay()
{
    if (m_strPending.isEmpty())
        return;
    QScrollBar* bar = verticalScrollBar();
    const bool atEnd = bar->value() >= bar->maximum();
    QTextDocument* doc = document();
    // Received text is not something the operator can undo.
    const bool undo = doc->isUndoRedoEnabled();
    if (undo)
        doc->setUndoRedoEnabled(false);
    QTextCursor cursor(doc);
    cursor.movePosition(QTextCursor::End);
    InsertBounded(cursor, m_strPending);
    m_strPending.clear();
    if (undo)
        doc->setUndoRedoEnabled(true);
    TrimVisibleLines();
    if (m_bModifiedAfterFlush) {
        doc->setModified(*m_bModifiedAfterFlush);
        m_bModifiedAfterFlush.reset();
    }
    if (atEnd)
        bar->setValue(bar->maximum());
}

void CCommView::TrimVisibleLines()
{
    QTextDocument* doc = document();
    if (doc->blockCount() <= kMaxVisibleLines + kTrimLines)
        return;
    const int remove = doc->blockCount() - kMaxVisibleLines;
    QTextCursor cursor(doc);
    cursor.movePosition(QTextCursor::Start);
    cursor.setPosition(doc->findBlockByNumber(remove).position(), QTextCursor::KeepAnchor);
    // The selection ends at the start of the first kept line, so it ends with that line end already,
    // unless that line continues the last one moved out.
    const QString moved = cursor.selection().toPlainText();
    const bool continued = moved.endsWith(QString(kContinued) + QLatin1Char('\n'));
    m_strOverflow += WithoutContinuation(moved);
    if (!continued && !m_strOverflow.endsWith(QLatin1Char('\n')))
        m_strOverflow += QLatin1Char('\n');
    const bool modified = doc->isModified();
    cursor.removeSelectedText();
    doc->setModified(modified);
}

void CCommView::InsertBounded(QTextCursor& cursor, const QString& text)
{
    qsizetype lineLength = cursor.block().length() - 1;
    qsizetype start = 0;
    while (start < text.size()) {
        const qsizetype newline = text.indexOf(QLatin1Char('\n'), start);
        const qsizetype end = newline < 0 ? text.size() : newline;
        while (lineLength + (end - start) > kMaxLineLength) {
            const qsizetype take = kMaxLineLength - lineLength;
            cursor.insertText(text.mid(start, take) + kContinued + QLatin1Char('\n'));
            start += take;
            lineLength = 0;
        }
        if (newline < 0) {
            cursor.insertText(text.mid(start));
            return;
        }
        cursor.insertText(text.mid(start, newline + 1 - start));
        start = newline + 1;
        lineLength = 0;
    }
}

QString CCommView::WithoutContinuation(QString text)
{
    // A mark whose line end was deleted by an edit is left out all the same.
    text.replace(QString(kContinued) + QLatin1Char('\n'), QString());
    text.remove(kContinued);
    return text;
}

QMimeData* CCommView::createMimeDataFromSelection() const
{
    auto* mime = new QMimeData;
    mime->setText(WithoutContinuation(textCursor().selection().toPlainText()));
    return mime;
}

QString CCommView::DocumentText()
{
    FlushDisplay();
    return m_strOverflow + WithoutContinuation(toPlainText());
}

void CCommView::SetDocumentText(const QString& text)
{
    m_strPending.clear();
    m_strOverflow.clear();
    m_bLastWasCr = false;
    bool lastWasCr = false;
    QTextDocument* doc = document();
    doc->clear();
    const bool undo = doc->isUndoRedoEnabled();
    doc->setUndoRedoEnabled(false);
    QTextCursor cursor(doc);
    InsertBounded(cursor, NormaliseLineEnds(text, lastWasCr));
    doc->setUndoRedoEnabled(undo);
    moveCursor(QTextCursor::Start);
    TrimVisibleLines();
}

BOOL CCommView::RefreshControlCharacters()
{
    // Line ends take the CR LF form the control-code names show.
    QString text = DocumentText();
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    CString bytes = QStringToCp1252(text);
    CParse parse;
    if (m_terminal.m_bShowControlChars)
        parse.EncodeControlCodes(bytes);
    else
        parse.DecodeControlCodes(bytes);
    const bool modified = document()->isModified();
    SetDocumentText(Cp1252ToQString(bytes));
    document()->setModified(modified);
    return TRUE;
}

bool CCommView::SaveText(const QString& path, QString& error)
{
    QString text = DocumentText();
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    const std::string bytes = QStringToCp1252(text);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        error = file.errorString();
        return false;
    }
    if (file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size())
        || !file.flush()) {
        error = file.errorString();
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
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        error = file.errorString();
        return false;
    }
    SetDocumentText(
        Cp1252ToQString(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))));
    return true;
}

void CCommView::PrintText(QPrinter& printer)
{
    printer.setPageMargins(QMarginsF(0.5, 0.5, 0.5, 0.5), QPageLayout::Inch);
    FlushDisplay();
    if (m_strOverflow.isEmpty()) {
        document()->print(&printer);
        return;
    }
    QTextDocument whole;
    whole.setDefaultFont(document()->defaultFont());
    whole.setPlainText(DocumentText());
    whole.print(&printer);
}

// ---- Connected state and typing --------------------------------------------------------------------

void CCommView::EnableView(bool enable)
{
    m_bViewEnabled = enable;
    // Not a disabled widget: the text must stay readable and scrollable while connected.
    setReadOnly(!enable);
    setTextInteractionFlags(enable ? Qt::TextEditorInteraction : Qt::NoTextInteraction);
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
