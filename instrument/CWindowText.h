// CWindowText: the text of an instrument window. Appends are gathered and go into the widget's document
// in one edit, so the widget lays out and paints once per turn of the event loop and only what is on
// screen; the document keeps the last lines (kMaxVisibleLines, at most kMaxVisibleChars characters),
// and every line before them moves to a spool file (CTextSpool). The whole text is the spool followed
// by the document; saving, printing, copying all and converting read it in pieces.
//
// Lines longer than kMaxLineLength (an instrument without line ends, or line ends shown as names) go
// on in the next document line behind an invisible mark that the text leaves out again.
//
// Errors: those of the spool (CTextSpool), which lose nothing.
//
// Threads: the window's thread.
#pragma once

#include "instrument/CTextSpool.h"

#include <QString>
#include <QStringView>

#include <functional>

class QTextCursor;
class QTextDocument;

class CWindowText {
public:
    static constexpr int kMaxVisibleLines = 50000;
    // Lines moved out at a time once the document holds kMaxVisibleLines + kTrimLines.
    static constexpr int kTrimLines = 5000;
    static constexpr int kMaxVisibleChars = 4'000'000;
    static constexpr int kTrimChars = 400'000;
    static constexpr int kMaxLineLength = 4096;
    // Gathered text beyond this goes in at once, so a flood does not gather without bound.
    static constexpr qsizetype kMaxPending = 1 << 16;

    explicit CWindowText(QTextDocument& document);

    // Text in display form with any line ends (CR LF, CR, LF each end one line, also across appends).
    void Append(QStringView text);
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
    void Normalise(QStringView text, QString& out);
    void Insert(const QString& text);
    void Trim();
    // The document's text without marks, from block `first` up to (not including) block `end`, in
    // pieces.
    bool ForEachDocumentPiece(int first, int end, const std::function<bool(QStringView)>& piece) const;

    QTextDocument& m_document;
    CTextSpool m_spool;
    QString m_strPending;
    bool m_bLastWasCr = false; // the text appended last ended with CR
};
