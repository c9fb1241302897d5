// CTextSpool: the text that moved out of an instrument window's widget, kept in a file on disk so that
// a session of any length costs the window no memory; saving, printing, copying and the control-character
// display read it back in pieces.
//
// The file lies in $XDG_CACHE_HOME/vantrix/ (~/.cache/vantrix/) and is removed from that folder as soon
// as it is made: its space is freed when the spool closes, and a window that crashed leaves nothing
// behind.
//
// Errors: a file that cannot be made or written costs nothing of the text: the spool keeps what the
// file did not take in memory from then on, and Error() says why.
//
// Threads: one thread at a time (the window's).
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <functional>

class CTextSpool {
public:
    // Size of the pieces in which the text is read back, in bytes of the file.
    static constexpr qsizetype kPieceBytes = 1 << 20;

    CTextSpool() = default;
    ~CTextSpool();
    CTextSpool(const CTextSpool&) = delete;
    CTextSpool& operator=(const CTextSpool&) = delete;
    CTextSpool(CTextSpool&& other) noexcept;
    CTextSpool& operator=(CTextSpool&& other) noexcept;

    // Adds text at the end; the file is made on the first call.
    void Append(QStringView text);
    bool IsEmpty() const { return m_nFileBytes == 0 && m_memory.isEmpty(); }
    // Bytes held (UTF-8), on disk and in memory.
    qint64 Size() const { return m_nFileBytes + m_memory.size(); }
    // Bytes held in memory because the file failed.
    qint64 MemoryBytes() const { return m_memory.size(); }
    void Clear();

    // Hands the text to `piece` from the start, in pieces of about kPieceBytes, while it returns true.
    // False when it stopped early or the file could not be read (Error() says why).
    bool ForEachPiece(const std::function<bool(QStringView)>& piece) const;

    // Why the file failed, empty while it works.
    QString Error() const { return m_strError; }
    // Where the file was made (it is already removed from there); empty while there is none.
    QString FilePath() const { return m_strPath; }

    // The folder in which spool files are made.
    static QString Folder();

private:
    bool OpenFile();
    void Fail(const QString& what, int error);
    void CloseFile();

    int m_fd = -1;
    bool m_bFileFailed = false;
    qint64 m_nFileBytes = 0;
    QByteArray m_memory; // what follows the file's bytes once the file failed
    QString m_strPath;
    mutable QString m_strError;
};
