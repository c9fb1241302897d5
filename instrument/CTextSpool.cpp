// The spool file of an instrument window: UTF-8 appended with write(), read back with pread().
#include "instrument/CTextSpool.h"

#include "session/SystemText.h"

#include <QDir>
#include <QStandardPaths>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace {

// write() may take only part of the data: if it takes 6 of 10 bytes, the loop goes on with the
// other 4. A call interrupted by a signal is repeated. On false, errno still holds the reason, for
// Append to report.
bool WriteAll(int fd, const char* data, qsizetype size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

} // namespace

CTextSpool::~CTextSpool()
{
    CloseFile();
}

// The source is left as an empty spool with descriptor -1, so its destructor does not close the
// file that now belongs here.
CTextSpool::CTextSpool(CTextSpool&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1))
    , m_bFileFailed(std::exchange(other.m_bFileFailed, false))
    , m_nFileBytes(std::exchange(other.m_nFileBytes, 0))
    , m_memory(std::exchange(other.m_memory, QByteArray()))
    , m_strPath(std::exchange(other.m_strPath, QString()))
    , m_strError(std::exchange(other.m_strError, QString()))
{
}

CTextSpool& CTextSpool::operator=(CTextSpool&& other) noexcept
{
    // Without this test, moving a spool onto itself would close its own file and lose the text.
    if (this != &other) {
        CloseFile();
        m_fd = std::exchange(other.m_fd, -1);
        m_bFileFailed = std::exchange(other.m_bFileFailed, false);
        m_nFileBytes = std::exchange(other.m_nFileBytes, 0);
        m_memory = std::exchange(other.m_memory, QByteArray());
        m_strPath = std::exchange(other.m_strPath, QString());
        m_strError = std::exchange(other.m_strError, QString());
    }
    return *this;
}

QString CTextSpool::Folder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
        + QStringLiteral("/vantrix");
}

// Called by Append for the first text, so a spool that gets none makes no file. Each false return
// has gone through Fail, so opening is not tried again until Clear.
bool CTextSpool::OpenFile()
{
    const QString folder = Folder();
    if (!QDir().mkpath(folder)) {
        // mkpath reports no error number; 0 makes Fail leave out the reason.
        Fail(QStringLiteral("cannot make the folder %1").arg(folder), 0);
        return false;
    }
    // mkostemp writes the real name over the X's, so it needs a buffer of its own. O_CLOEXEC keeps
    // programs started from here from inheriting the descriptor and holding the removed file's
    // disk space.
    std::string name = QStringToSystem(folder + QStringLiteral("/spool-XXXXXX"));
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        Fail(QStringLiteral("cannot make a file in %1").arg(folder), errno);
        return false;
    }
    // Removed at once: the open descriptor keeps the file until the spool closes.
    ::unlink(name.c_str());
    m_fd = fd;
    // Kept for the error messages only, as the file no longer has a name in the folder.
    m_strPath = SystemToQString(name);
    return true;
}

void CTextSpool::Fail(const QString& what, int error)
{
    m_bFileFailed = true;
    m_strError = error ? QStringLiteral("%1: %2").arg(what, SystemToQString(std::strerror(error))) : what;
}

void CTextSpool::CloseFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
    // -1 stands for no file, so closing twice does no harm.
    m_fd = -1;
}

void CTextSpool::Append(QStringView text)
{
    if (text.isEmpty())
        return;
    const QByteArray bytes = text.toUtf8();
    // Once the file has failed, everything after it stays in memory, so that the order holds.
    if (!m_bFileFailed && (m_fd >= 0 || OpenFile())) {
        if (WriteAll(m_fd, bytes.constData(), bytes.size())) {
            // Counted only after the whole piece is written, since this total is the limit for
            // reading.
            m_nFileBytes += bytes.size();
            return;
        }
        // Reads stop at m_nFileBytes, so a partial write needs no undoing; the whole piece goes to memory.
        const int error = errno;
        Fail(QStringLiteral("cannot write the spool file %1").arg(m_strPath), error);
    }
    m_memory += bytes;
}

// Also forgets a failure, so the next Append tries a new file.
void CTextSpool::Clear()
{
    CloseFile();
    m_bFileFailed = false;
    m_nFileBytes = 0;
    m_memory.clear();
    m_strPath.clear();
    m_strError.clear();
}

// Hands out the text in order, the file first and then memory. One decoder serves both, so a
// character cut by a piece boundary is completed: the first byte of a two-byte "é" waits in it for
// the second. False means that `piece` stopped the walk or that reading failed; only the latter
// sets m_strError.
bool CTextSpool::ForEachPiece(const std::function<bool(QStringView)>& piece) const
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    QByteArray buffer(kPieceBytes, Qt::Uninitialized);
    qint64 offset = 0;
    while (offset < m_nFileBytes) {
        const auto want = static_cast<size_t>(std::min<qint64>(kPieceBytes, m_nFileBytes - offset));
        // pread leaves the file position alone, so a later Append still writes at the end.
        const ssize_t n = ::pread(m_fd, buffer.data(), want, offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            m_strError = QStringLiteral("cannot read the spool file %1: %2")
                             .arg(m_strPath, SystemToQString(std::strerror(n < 0 ? errno : EIO)));
            // A read of 0 bytes means the file is shorter than m_nFileBytes; that sets no errno,
            // so EIO is reported.
            return false;
        }
        offset += n;
        const QString text = decoder(QByteArrayView(buffer.constData(), n));
        if (!text.isEmpty() && !piece(text))
            return false;
    }
    // Memory is filled only after the file has failed, so its text is always later than the
    // file's.
    for (qsizetype at = 0; at < m_memory.size(); at += kPieceBytes) {
        const QString text
            = decoder(QByteArrayView(m_memory.constData() + at, std::min(kPieceBytes, m_memory.size() - at)));
        if (!text.isEmpty() && !piece(text))
            return false;
    }
    return true;
}
