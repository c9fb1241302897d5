// CWindowText: the text of an instrument window. Appends are gathered and go into the widget's document
// in one edit, so the widget lays out and paints once per turn of the event loop and only what is on
// screen. The document keeps about the last kMaxVisibleLines lines (at most kMaxVisibleChars
// characters); every line before them moves to a spool file (CTextSpool). The whole text is the spool
// followed by the document; saving, printing, copying all and converting read it in pieces.
//
// The cost of a text document is per block, so the document holds up to kLinesPerBlock received lines
// in one block, separated by line separators (U+2028), which the widget shows as line ends. A line
// longer than the room left in its block goes on in the next block behind an invisible mark, so that no
// block ever grows past kMaxBlockLength and each append lays out one short block. The text leaves the
// marks out again and gives both kinds of line end as "\n".
//
// Text can be appended dimmed (what the script did not rewrite); the document shows it in the dimmed
// colour, the whole text (spool, saving, copying) as any other. Converting the text shows it plain.
//
// Errors: those of the spool (CTextSpool), which lose nothing.
//
// Threads: the window's thread.
#pragma once

#include "instrument/CTextSpool.h"

#include <QString>
#include <QStringView>
#include <QTextCharFormat>

#include <functional>
#include <string_view>
#include <vector>

class QColor;
class QTextCursor;
class QTextDocument;

class CWindowText {
public:
    static constexpr int kMaxVisibleLines = 50000;
    static constexpr int kLinesPerBlock = 16;
    static constexpr int kMaxVisibleBlocks = kMaxVisibleLines / kLinesPerBlock;
    // Blocks moved out at a time once the document holds kMaxVisibleBlocks + kTrimBlocks.
    static constexpr int kTrimBlocks = kMaxVisibleBlocks / 10;
    static constexpr int kMaxVisibleChars = 4'000'000;
    static constexpr int kTrimChars = 400'000;
    static constexpr int kMaxBlockLength = 4096;
    // Gathered text beyond this goes in at once, so that a flood does not gather without bound and no
    // flush takes long.
    static constexpr qsizetype kMaxPending = 1 << 18;

    enum class Style { Normal, Dimmed };

    explicit CWindowText(QTextDocument& document);

    void SetDimmedColor(const QColor& color);

    // Text in display form with any line ends (CR LF, CR, LF each end one line, also across appends).
    void Append(QStringView text);
    // The same for Windows-1252 bytes.
    void AppendCp1252(std::string_view bytes, Style style = Style::Normal);
    qsizetype PendingSize() const { return m_strPending.size(); }
    // Inserts the gathered text at the end of the document, without undo, and moves the oldest lines
    // out when the document has grown past its bounds.
    void Flush();

    // Empties the whole text.
    void Clear();
    // Appends text at once (opening a file, converting); line ends as for Append.
    void AppendNow(QStringView text);

    // Hands the whole text, line ends "\n", to `piece` in order while it returns true; false when it
    // stopped early or the spool could not be read.
    bool ForEachPiece(const std::function<bool(QStringView)>& piece) const;
    QString WholeText() const;
    // The selected text without marks; the spool comes first when the selection is the whole document.
    QString SelectedText(const QTextCursor& cursor) const;

    // Replaces the whole text by convert(text). convert is given whole lines ("\n" ends) where the text
    // has line ends, and returns display text with any line ends.
    void Convert(const std::function<QString(QStringView)>& convert);

    const CTextSpool& Spool() const { return m_spool; }

private:
    // Where the gathered text changes its style.
    struct StyleChange {
        qsizetype offset;
        Style style;
    };

    void Normalise(QStringView text, QString& out);
    void Insert(QStringView text, const std::vector<StyleChange>& changes = {});
    // Appends `text` to `out` with its lines bounded to kMaxBlockLength and gathered kLinesPerBlock to a
    // block; blockLength and blockLines are those of the block the text goes on, and are carried on.
    static void Bound(QStringView text, qsizetype& blockLength, int& blockLines, QString& out);
    void Trim();
    // The document's text without marks, from block `first` up to (not including) block `end`, in
    // pieces.
    bool ForEachDocumentPiece(int first, int end, const std::function<bool(QStringView)>& piece) const;

    QTextDocument& m_document;
    CTextSpool m_spool;
    QString m_strPending;
    std::vector<StyleChange> m_pendingStyles; // empty: all of it normal
    Style m_pendingStyle = Style::Normal; // of the text appended last
    QString m_strBounded; // the text of one insertion, kept for the next
    QTextCharFormat m_normalFormat;
    QTextCharFormat m_dimmedFormat;
    bool m_bLastWasCr = false; // the text appended last ended with CR
};
