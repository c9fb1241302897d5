// The file thread: chunks of 2048 bytes, one progress message per chunk, one end of transmission.
#include "comm/CFileSender.h"

#include "comm/CCommShared.h"
#include "comm/CCommTransmitter.h"
#include "records/Trace.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {

thread_local const CCommShared* t_fileThreadEngine = nullptr;

// How long a wait for a stream's bytes sleeps between looks at the engine's flags; Stop Transmission and
// a close wake it at once through the doorbell, this is the fallback.
constexpr int kStreamSliceMs = 100;

} // namespace

CFileSender::CFileSender(CCommShared& shared, CCommTransmitter& line)
    : m_shared(shared)
    , m_line(line)
{
}

CFileSender::~CFileSender()
{
    if (m_thread.joinable()) {
        m_shared.m_bStopTransmission = true;
        Wake();
        m_thread.join();
    }
}

bool CFileSender::OnFileThreadOf(const CCommShared& shared)
{
    return t_fileThreadEngine == &shared;
}

bool CFileSender::Start(const CString& path)
{
    Join();
    Drain();
    m_result = FileSendResult {};
    try {
        m_thread = std::thread([this, path] { Run(path); });
        return true;
    } catch (const std::system_error&) {
        TraceLine("comm", "cannot start the file thread");
        return false;
    }
}

void CFileSender::Join()
{
    if (m_thread.joinable())
        m_thread.join();
}

void CFileSender::Wake()
{
    m_wake.Ring();
}

void CFileSender::Drain()
{
    m_wake.Drain();
}

void CFileSender::Run(CString path)
{
    t_fileThreadEngine = &m_shared;
    FileSendResult result;
    result.path = path;
    try {
        const FileToSend file = OpenFileToSend(path);
        if (file.fd < 0) {
            m_strOpenError = file.error;
            TraceLine("comm", m_strOpenError);
            result.end = FileSendResult::End::NotOpened;
        } else {
            Send(file, result);
            ::close(file.fd);
        }
    } catch (...) {
        TraceLine("comm", "file thread ended by an exception");
        if (result.end == FileSendResult::End::None)
            result.end = FileSendResult::End::Failed;
    }
    m_result = result;
    m_shared.Post(kEndOfTransmission, 0, 0);
}

bool CFileSender::WaitForStream(int fd, bool wasActive)
{
    const std::uint64_t closeCount = m_shared.m_nCloseCount.load();
    for (;;) {
        if (m_shared.m_bStopTransmission.load() || m_shared.m_bClosing.load()
            || m_shared.m_nCloseCount.load() != closeCount || (wasActive && !m_shared.m_bActive.load()))
            return false;
        pollfd fds[2] = { { fd, POLLIN, 0 }, { m_wake.Fd(), POLLIN, 0 } };
        const int rc = ::poll(fds, 2, kStreamSliceMs);
        if (rc < 0 && errno != EINTR)
            return true; // the read that follows says what is wrong
        if (rc > 0 && (fds[1].revents & POLLIN))
            Drain();
        // Readable, at its end (the last writer of a pipe went) or failed: the read tells which.
        if (rc > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)))
            return true;
    }
}

bool CFileSender::ReadChunk(
    const FileToSend& file, char* chunk, std::size_t& n, bool& readFailed, bool wasActive)
{
    n = 0;
    if (!file.stream) {
        // A regular file fills every chunk but its last.
        while (n < kChunkSize) {
            const ssize_t got = ::read(file.fd, chunk + n, kChunkSize - n);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                readFailed = true;
            if (got <= 0)
                return true;
            n += static_cast<std::size_t>(got);
        }
        return true;
    }
    // What the stream has now, up to a chunk; nothing yet means waiting, not the end.
    for (;;) {
        if (!WaitForStream(file.fd, wasActive))
            return false;
        const ssize_t got = ::read(file.fd, chunk, kChunkSize);
        if (got < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        if (got < 0)
            readFailed = true;
        n = got > 0 ? static_cast<std::size_t>(got) : 0;
        return true;
    }
}

void CFileSender::Send(const FileToSend& file, FileSendResult& result)
{
    using End = FileSendResult::End;
    result.stream = file.stream;
    result.length = file.length;
    // The whole length: the low 32 bits of the original give nonsense percentages beyond 4 GB. A stream
    // has none.
    const std::intptr_t total = file.stream ? -1 : static_cast<std::intptr_t>(file.length);
    const bool wasActive = m_shared.m_bActive.load();
    std::uintptr_t sent = 0;
    std::uint64_t read = 0;
    bool readFailed = false;
    bool failed = false;
    bool atEnd = false;
    bool interrupted = false;
    char chunk[kChunkSize];
    for (;;) {
        std::size_t n = 0;
        if (!ReadChunk(file, chunk, n, readFailed, wasActive)) {
            interrupted = true;
            break;
        }
        read += n;
        if (readFailed) {
            // A file that cannot be read to its end must not pass for sent: what was not read counts as
            // not written (at least one byte, when the length says nothing).
            TraceLine("comm", "cannot read the file to send: " + result.path);
            m_shared.m_nFileUnwritten += file.length > read ? file.length - read : 1;
            if (n == 0)
                break;
        }
        // The end of a stream is a read of nothing.
        if (file.stream && n == 0) {
            atEnd = true;
            break;
        }
        const std::size_t written = n > 0 ? m_line.WriteLine(chunk, n) : 0;
        result.written += written;
        // What a stop cut off the chunk was given up on request; a close or a failed device is a loss,
        // and so is the rest of the file that will never be read.
        if (written < n && !m_shared.m_bStopTransmission.load())
            failed = true;
        // A regular file's chunks are counted whole, whatever the chunk held: the window's percentages
        // rely on it. A stream counts what it gave.
        sent += file.stream ? n : kChunkSize;
        m_shared.Post(kSendProgress, sent, total);
        if (!file.stream)
            atEnd = written == n && n < kChunkSize;
        // A short write means the port closed, the device failed or a stop ended the wait.
        if (written < n || m_shared.m_bStopTransmission.load() || readFailed
            || (!file.stream && n < kChunkSize))
            break;
    }
    // A file that grew while it was sent counts what was read; a stream's length is what was read.
    result.length = std::max<std::uint64_t>(result.length, read);
    if (failed) {
        result.end = End::Failed;
        const std::uint64_t notSent = result.NotSent();
        if (m_shared.m_nFileUnwritten.load() < notSent)
            m_shared.m_nFileUnwritten = notSent;
    } else if (readFailed) {
        result.end = End::ReadError;
    } else if (interrupted || (file.stream && !atEnd)) {
        result.end = End::Stopped;
    } else {
        result.end = atEnd || result.written >= result.length ? End::Completed : End::Stopped;
    }
}

std::string FileKindText(unsigned mode)
{
    switch (mode & S_IFMT) {
    case S_IFIFO:
        return "a pipe";
    case S_IFSOCK:
        return "a socket";
    case S_IFCHR:
        return "a character device";
    case S_IFDIR:
        return "a folder";
    case S_IFBLK:
        return "a block device";
    case S_IFREG:
        return {};
    default:
        return "no regular file";
    }
}

FileToSend OpenFileToSend(const std::string& path)
{
    FileToSend file;
    // O_NONBLOCK: opening a FIFO without a writer, or a tty without carrier, would wait for ever.
    // O_NOCTTY: a terminal to send from does not become this process's controlling terminal.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        file.error = "Cannot send file " + path + ": " + std::strerror(errno);
        return file;
    }
    struct stat st { };
    if (::fstat(fd, &st) != 0) {
        file.error = "Cannot send file " + path + ": " + std::strerror(errno);
        ::close(fd);
        return file;
    }
    if (S_ISREG(st.st_mode)) {
        file.length = static_cast<std::uint64_t>(std::max<off_t>(st.st_size, 0));
        // A regular file never makes a read wait; its reads go as they always did.
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    } else if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode) || S_ISCHR(st.st_mode)) {
        file.stream = true;
    } else {
        file.error
            = "Cannot send file " + path + ": it is " + FileKindText(st.st_mode) + ", not a file to send";
        ::close(fd);
        return file;
    }
    file.fd = fd;
    return file;
}
