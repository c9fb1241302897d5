// The self-pipe of the stop signals: the handler only writes a byte.
#include "cli/StopSignalPipe.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace cli {

namespace {

// The write end while a pipe catches the signals, else -1. It is set before the handlers are installed
// and cleared before the pipe is closed, so the handler never writes to a stale descriptor.
std::atomic<int> g_hStopWrite { -1 };
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads it");

void OnStopSignal(int)
{
    // The interrupted code may be about to read errno.
    const int saved = errno;
    const int fd = g_hStopWrite.load();
    if (fd >= 0) {
        const char byte = 1;
        [[maybe_unused]] ssize_t n = ::write(fd, &byte, 1);
    }
    errno = saved;
}

} // namespace

CStopSignalPipe::CStopSignalPipe()
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        m_nError = errno;
        return;
    }
    m_hRead = fds[0];
    m_hWrite = fds[1];
}

CStopSignalPipe::~CStopSignalPipe()
{
    if (m_bCaught) {
        ::sigaction(SIGINT, &m_oldSigint, nullptr);
        ::sigaction(SIGTERM, &m_oldSigterm, nullptr);
        g_hStopWrite = -1;
    }
    if (m_hRead >= 0) {
        ::close(m_hRead);
        ::close(m_hWrite);
    }
}

void CStopSignalPipe::Catch()
{
    if (!Ok() || m_bCaught)
        return;
    g_hStopWrite = m_hWrite;
    struct sigaction action { };
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, &m_oldSigint);
    ::sigaction(SIGTERM, &action, &m_oldSigterm);
    m_bCaught = true;
}

void CStopSignalPipe::Drain() const
{
    char buffer[64];
    while (::read(m_hRead, buffer, sizeof buffer) > 0) { }
}

} // namespace cli
