// The engine's one write path: whole blocks per write() call, waiting for a line that flow control holds.
#include "comm/CCommTransmitter.h"

#include "comm/CCommShared.h"
#include "comm/CFileSender.h"
#include "comm/TransmitStatus.h"
#include "records/Trace.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// How long the file thread sleeps between looks at the engine's active flag while the line is held. A
// close wakes it at once through InterruptWrites; this is the fallback.
constexpr int kHeldSliceMs = 100;
// How long after a window write ran out of its bound the window's writes do not wait again.
constexpr int kHeldMemoryMs = 1000;

int RemainingMs(Clock::time_point deadline)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(left);
}

} // namespace

void CCommTransmitter::InterruptWrites()
{
    ++m_shared.m_nCloseCount;
    if (m_pSendThread)
        m_pSendThread->Wake();
}

void CCommTransmitter::Transmit(const CString& text)
{
    if (!text.empty())
        WriteLine(text.data(), text.size());
}

bool CCommTransmitter::WaitForLine(int fd, std::uint64_t closeCount, bool fileThread, bool wasActive,
    Clock::time_point deadline, bool& deviceFailed)
{
    for (;;) {
        // Stop Transmission and a close end the wait at once; what the line took of the chunk stays sent.
        if (m_shared.m_bClosing.load() || m_shared.m_nCloseCount.load() != closeCount
            || (fileThread && m_shared.m_bStopTransmission.load()))
            return false;
        int timeout = kHeldSliceMs;
        if (!fileThread) {
            timeout = RemainingMs(deadline);
            if (timeout == 0)
                return false;
        }
        int wake = fileThread && m_pSendThread ? m_pSendThread->WakeFd() : -1;
        pollfd fds[2] = { { fd, POLLOUT, 0 }, { wake, POLLIN, 0 } };
        int rc = ::poll(fds, 2, timeout);
        if (rc < 0 && errno != EINTR)
            return false;
        // A tty that hung up (the device went away) fails like a write that returns EIO.
        if (rc > 0 && (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL))) {
            deviceFailed = true;
            return false;
        }
        if (rc > 0 && (fds[0].revents & POLLOUT))
            return true;
        if (rc > 0 && (fds[1].revents & POLLIN))
            m_pSendThread->Drain();
        // Without InterruptWrites a close still shows: it clears the active flag before it waits for us.
        if (fileThread && wasActive && !m_shared.m_bActive.load())
            return false;
    }
}

std::size_t CCommTransmitter::WriteLine(const char* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const bool fileThread = CFileSender::OnFileThreadOf(m_shared);
    const auto now = Clock::now();
    auto deadline = now + std::chrono::milliseconds(kWindowWriteBoundMs);
    if (!fileThread && now - m_timeWindowWriteHeld < std::chrono::milliseconds(kHeldMemoryMs))
        deadline = now; // the line was held a moment ago: take what it takes now and wait no more
    const std::uint64_t closeCount = m_shared.m_nCloseCount.load();

    if (!m_shared.m_lineLock.Acquire(fileThread ? std::nullopt : std::optional(deadline))) {
        m_timeWindowWriteHeld = Clock::now();
        ReportUnwritten(size, size);
        return 0;
    }
    std::size_t written = 0;
    bool failed = false;
    {
        std::lock_guard port(m_shared.m_writeMutex);
        int fd = m_shared.m_hComm;
        if (fd < 0) {
            m_shared.m_lineLock.Release();
            return 0; // a closed port takes nothing, and that is no loss
        }
        const bool wasActive = m_shared.m_bActive.load();
        while (written < size) {
            ssize_t n = ::write(fd, data + written, size - written);
            if (n > 0) {
                written += static_cast<std::size_t>(n);
                m_shared.m_nLastWriteTicks = Clock::now().time_since_epoch().count();
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno == EAGAIN) {
                if (WaitForLine(fd, closeCount, fileThread, wasActive, deadline, failed))
                    continue;
                if (failed)
                    m_shared.m_nWriteError = EIO;
                break;
            }
            m_shared.m_nWriteError = n < 0 ? errno : EIO;
            failed = true; // the device failed or went away
            break;
        }
    }
    m_shared.m_lineLock.Release();
    std::size_t unwritten = size - written;
    if (unwritten > 0) {
        TraceLine("comm", std::to_string(unwritten) + " of " + std::to_string(size) + " bytes not written");
        // The file thread's losses are told at the end of the transmission. A stop or a close is a request,
        // not a loss, so on the file thread only a failed device counts as dropped.
        if (!fileThread) {
            if (!failed)
                m_timeWindowWriteHeld = Clock::now();
            ReportUnwritten(unwritten, size);
        } else if (failed)
            m_shared.m_nDroppedWrites += unwritten;
    }
    return written;
}

void CCommTransmitter::ReportUnwritten(std::size_t unwritten, std::size_t size)
{
    m_shared.m_nDroppedWrites += unwritten;
    if (m_pTransmitStatus)
        m_pTransmitStatus->ReportUnwritten(unwritten, size, m_shared.m_nDroppedWrites.load());
}
