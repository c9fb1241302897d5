// The file thread: chunks of 2048 bytes, one progress message per chunk, one end of transmission.
#include "comm/CFileSender.h"

#include "comm/CCommShared.h"
#include "comm/CCommTransmitter.h"
#include "records/Trace.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {

thread_local const CCommShared* t_fileThreadEngine = nullptr;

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
    using End = FileSendResult::End;
    FileSendResult result;
    result.path = path;
    try {
        std::FILE* file = std::fopen(path.c_str(), "rb");
        if (!file) {
            m_strOpenError = "Cannot send file " + path + ": " + std::strerror(errno);
            TraceLine("comm", m_strOpenError);
            result.end = End::NotOpened;
        } else {
            // The whole length: the low 32 bits of the original give nonsense percentages beyond 4 GB.
            struct stat st { };
            std::intptr_t total
                = ::fstat(::fileno(file), &st) == 0 ? static_cast<std::intptr_t>(st.st_size) : 0;
            result.length = static_cast<std::uint64_t>(std::max<std::intptr_t>(total, 0));
            std::uintptr_t sent = 0;
            std::uintmax_t read = 0;
            bool readFailed = false;
            bool failed = false;
            bool atEnd = false;
            char chunk[kChunkSize];
            for (;;) {
                std::size_t n = std::fread(chunk, 1, sizeof chunk, file);
                read += n;
                if (n < sizeof chunk && std::ferror(file)) {
                    // A file that cannot be read to its end must not pass for sent: what was not read
                    // counts as not written (at least one byte, when the length says nothing).
                    TraceLine("comm", "cannot read the file to send: " + path);
                    auto length = static_cast<std::uintmax_t>(std::max<std::intptr_t>(total, 0));
                    m_shared.m_nFileUnwritten += length > read ? length - read : 1;
                    readFailed = true;
                    if (n == 0)
                        break;
                }
                std::size_t written = n > 0 ? m_line.WriteLine(chunk, n) : 0;
                result.written += written;
                // What a stop cut off the chunk was given up on request; a close or a failed device is a
                // loss, and so is the rest of the file that will never be read.
                if (written < n && !m_shared.m_bStopTransmission.load())
                    failed = true;
                // Counted per chunk, whatever the chunk held: the window's percentages rely on it.
                sent += kChunkSize;
                m_shared.Post(kSendProgress, sent, total);
                atEnd = written == n && n < kChunkSize;
                // A short write means the port closed, the device failed or a stop ended the wait.
                if (written < n || m_shared.m_bStopTransmission.load() || n < kChunkSize)
                    break;
            }
            std::fclose(file);
            // A file that grew while it was sent counts what was read.
            result.length = std::max<std::uint64_t>(result.length, read);
            if (failed) {
                result.end = End::Failed;
                const std::uint64_t notSent = result.NotSent();
                if (m_shared.m_nFileUnwritten.load() < notSent)
                    m_shared.m_nFileUnwritten = notSent;
            } else if (readFailed) {
                result.end = End::ReadError;
            } else {
                result.end = atEnd || result.written >= result.length ? End::Completed : End::Stopped;
            }
        }
    } catch (...) {
        TraceLine("comm", "file thread ended by an exception");
        if (result.end == End::None)
            result.end = End::Failed;
    }
    m_result = result;
    m_shared.Post(kEndOfTransmission, 0, 0);
}
