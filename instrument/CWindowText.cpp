// The window's text: gathered appends, the bounded document and the spool behind it.
#include "instrument/CWindowText.h"

#include "records/Cp1252.h"

#include <QColor>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace {

// Ends a block that the line goes on from; no byte of a driver text maps to it.
constexpr QChar kContinued(0x200B);
// A line end inside a block.
constexpr QChar kLineSeparator(QChar::LineSeparator);
// Pieces handed out of the document, in characters.
constexpr qsizetype kPieceChars = 1 << 19;

// Where a piece of text may be cut so that each part converts as it would within the whole: after its
// last line end, else after the last '>' (no control-code name is cut), else at its end.
qsizetype ConvertCut(QStringView text)
{
    qsizetype cut = text.lastIndexOf(QLatin1Char('\n'));
    if (cut < 0)
        cut = text.lastIndexOf(QLatin1Char('>'));
    return cut < 0 ? text.size() : cut + 1;
}

} // namespace

CWindowText::CWindowText(QTextDocument& document)
    : m_document(document)
{
    m_dimmedFormat.setForeground(QColor(Qt::gray));
}

void CWindowText::SetDimmedColor(const QColor& color)
{
    m_dimmedFormat.setForeground(color);
}

void CWindowText::Normalise(QStringView text, QString& out)
{
    // The document's lines end with "\n"; CR LF, a lone CR and a lone LF each end one line, as in a
    // rich-edit control.
    out.reserve(out.size() + text.size());
    for (QChar ch : text) {
        if (ch == QLatin1Char('\n')) {
            if (!m_bLastWasCr)
                out.append(QLatin1Char('\n'));
            m_bLastWasCr = false;
        } else if (ch == QLatin1Char('\r')) {
            out.append(QLatin1Char('\n'));
            m_bLastWasCr = true;
        } else {
            out.append(ch);
            m_bLastWasCr = false;
        }
    }
}

void CWindowText::Append(QStringView text)
{
    Normalise(text, m_strPending);
}

void CWindowText::AppendCp1252(std::string_view bytes, Style style)
{
    if (style != m_pendingStyle) {
        m_pendingStyles.push_back({ m_strPending.size(), style });
        m_pendingStyle = style;
    }
    // Converted and normalised in one pass, straight into the gathered text.
    m_strPending.reserve(m_strPending.size() + static_cast<qsizetype>(bytes.size()));
    for (unsigned char byte : bytes) {
        if (byte == '\n') {
            if (!m_bLastWasCr)
                m_strPending.append(QLatin1Char('\n'));
            m_bLastWasCr = false;
        } else if (byte == '\r') {
            m_strPending.append(QLatin1Char('\n'));
            m_bLastWasCr = true;
        } else {
            // Every Windows-1252 character lies in the Basic Multilingual Plane.
            m_strPending.append(QChar(static_cast<char16_t>(Cp1252ToUnicode(byte))));
            m_bLastWasCr = false;
        }
    }
}

void CWindowText::Flush()
{
    if (m_strPending.isEmpty())
        return;
    Insert(m_strPending, m_pendingStyles);
    // Emptied, not released: a flood reuses the same buffer flush after flush.
    m_strPending.resize(0);
    m_pendingStyles.clear();
    if (m_pendingStyle != Style::Normal)
        m_pendingStyles.push_back({ 0, m_pendingStyle });
}

void CWindowText::AppendNow(QStringView text)
{
    Flush();
    QString normalised;
    Normalise(text, normalised);
    Insert(normalised);
}

void CWindowText::Bound(QStringView text, qsizetype& blockLength, int& blockLines, QString& out)
{
    out.reserve(out.size() + text.size() + text.size() / kMaxBlockLength * 2 + 2);
    qsizetype start = 0;
    while (start < text.size()) {
        const qsizetype newline = text.indexOf(QLatin1Char('\n'), start);
        const qsizetype end = newline < 0 ? text.size() : newline;
        while (blockLength + (end - start) > kMaxBlockLength) {
            const qsizetype take = std::max<qsizetype>(0, kMaxBlockLength - blockLength);
            out.append(text.mid(start, take));
            out.append(kContinued);
            out.append(QLatin1Char('\n'));
            start += take;
            blockLength = 0;
            blockLines = 1;
        }
        out.append(text.mid(start, end - start));
        blockLength += end - start;
        if (newline < 0)
            break;
        // A block half full takes no further line, so that the next line has room to stay whole.
        if (blockLines >= kLinesPerBlock || blockLength >= kMaxBlockLength / 2) {
            out.append(QLatin1Char('\n'));
            blockLength = 0;
            blockLines = 1;
        } else {
            out.append(kLineSeparator);
            ++blockLength;
            ++blockLines;
        }
        start = newline + 1;
    }
}

void CWindowText::Insert(QStringView text, const std::vector<StyleChange>& changes)
{
    QTextCursor cursor(&m_document);
    cursor.movePosition(QTextCursor::End);
    QTextBlock last = cursor.block();
    qsizetype blockLength = last.length() - 1;
    int blockLines = static_cast<int>(last.text().count(kLineSeparator)) + 1;
    // Received text is not something the operator can undo, nor is moving lines out.
    const bool undo = m_document.isUndoRedoEnabled();
    if (undo)
        m_document.setUndoRedoEnabled(false);
    // One insertion for each run of a style (one for the whole text, as a rule): the widget lays out
    // once per flush, and only the blocks that end up on screen, where an insertion per line would lay
    // out every line as it passes. Each run has its format: the next text at the end would otherwise
    // take the dimmed one.
    cursor.beginEditBlock();
    qsizetype start = 0;
    Style style = Style::Normal;
    auto insertRun = [&](qsizetype end) {
        if (end > start) {
            m_strBounded.resize(0);
            Bound(text.mid(start, end - start), blockLength, blockLines, m_strBounded);
            cursor.insertText(m_strBounded, style == Style::Dimmed ? m_dimmedFormat : m_normalFormat);
        }
        start = end;
    };
    for (const StyleChange& change : changes) {
        insertRun(change.offset);
        style = change.style;
    }
    insertRun(text.size());
    cursor.endEditBlock();
    m_strBounded.resize(0);
    Trim();
    if (undo)
        m_document.setUndoRedoEnabled(true);
}

void CWindowText::Trim()
{
    const int blocks = m_document.blockCount();
    const int chars = m_document.characterCount();
    int remove = 0;
    if (blocks > kMaxVisibleBlocks + kTrimBlocks)
        remove = blocks - kMaxVisibleBlocks;
    if (chars > kMaxVisibleChars + kTrimChars)
        remove = std::max(remove, m_document.findBlock(chars - kMaxVisibleChars).blockNumber());
    // The last line is the one the next append goes on.
    remove = std::min(remove, blocks - 1);
    if (remove <= 0)
        return;
    ForEachDocumentPiece(0, remove, [this](QStringView piece) {
        m_spool.Append(piece);
        return true;
    });
    QTextCursor cursor(&m_document);
    cursor.movePosition(QTextCursor::Start);
    cursor.setPosition(m_document.findBlockByNumber(remove).position(), QTextCursor::KeepAnchor);
    const bool modified = m_document.isModified();
    cursor.removeSelectedText();
    m_document.setModified(modified);
}

bool CWindowText::ForEachDocumentPiece(
    int first, int end, const std::function<bool(QStringView)>& piece) const
{
    QString text;
    QTextBlock block = m_document.findBlockByNumber(first);
    for (int n = first; n < end && block.isValid(); ++n, block = block.next()) {
        // The block's own text: toPlainText() would turn no-break spaces into spaces.
        QString line = block.text();
        const bool last = !block.next().isValid();
        if (line.endsWith(kContinued) && !last)
            line.chop(1);
        else if (!last)
            line.append(QLatin1Char('\n'));
        // A mark whose line end was deleted by an edit is left out all the same.
        line.remove(kContinued);
        line.replace(kLineSeparator, QLatin1Char('\n'));
        text += line;
        if (text.size() >= kPieceChars) {
            if (!piece(text))
                return false;
            text.clear();
        }
    }
    return text.isEmpty() || piece(text);
}

bool CWindowText::ForEachPiece(const std::function<bool(QStringView)>& piece) const
{
    if (!m_spool.ForEachPiece(piece))
        return false;
    if (!ForEachDocumentPiece(0, m_document.blockCount(), piece))
        return false;
    return m_strPending.isEmpty() || piece(m_strPending);
}

QString CWindowText::WholeText() const
{
    QString text;
    ForEachPiece([&](QStringView piece) {
        text += piece;
        return true;
    });
    return text;
}

QString CWindowText::SelectedText(const QTextCursor& cursor) const
{
    // selectedText() keeps no-break spaces; it ends lines with the paragraph separator.
    QString selected = cursor.selectedText();
    selected.replace(QString(kContinued) + QChar::ParagraphSeparator, QString());
    selected.remove(kContinued);
    selected.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    selected.replace(kLineSeparator, QLatin1Char('\n'));
    const bool whole
        = cursor.selectionStart() == 0 && cursor.selectionEnd() == m_document.characterCount() - 1;
    if (!whole || m_spool.IsEmpty())
        return selected;
    QString text;
    m_spool.ForEachPiece([&](QStringView piece) {
        text += piece;
        return true;
    });
    return text + selected;
}

void CWindowText::Convert(const std::function<QString(QStringView)>& convert)
{
    Flush();
    // The spool converts into a new spool, the document's lines go back into the document (and the
    // oldest of them on into the new spool); a line that the old spool cut carries over.
    CTextSpool converted;
    m_bLastWasCr = false;
    QString carry;
    m_spool.ForEachPiece([&](QStringView piece) {
        carry += piece;
        const qsizetype cut = ConvertCut(carry);
        QString out;
        Normalise(convert(QStringView(carry).left(cut)), out);
        converted.Append(out);
        carry.remove(0, cut);
        return true;
    });
    QString rest = carry;
    carry.clear();
    ForEachDocumentPiece(0, m_document.blockCount(), [&](QStringView piece) {
        rest += piece;
        return true;
    });
    const bool undo = m_document.isUndoRedoEnabled();
    m_document.clear();
    m_document.setUndoRedoEnabled(undo);
    m_spool = std::move(converted);
    QStringView left(rest);
    while (!left.isEmpty()) {
        const qsizetype cut = ConvertCut(left.left(kPieceChars));
        AppendNow(convert(left.left(cut)));
        left = left.mid(cut);
    }
}

void CWindowText::Clear()
{
    m_strPending.clear();
    m_pendingStyles.clear();
    m_pendingStyle = Style::Normal;
    m_bLastWasCr = false;
    m_spool.Clear();
    const bool undo = m_document.isUndoRedoEnabled();
    m_document.clear();
    m_document.setUndoRedoEnabled(undo);
}
