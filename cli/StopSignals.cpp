// The stop signals as a signalfd: blocked in every thread, read by the loop that polls the descriptor.
#include "cli/StopSignals.h"

#include <cerrno>
#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace cli {

CStopSignals::CStopSignals()
{
    sigemptyset(&m_stopSet);
    sigaddset(&m_stopSet, SIGINT);
    sigaddset(&m_stopSet, SIGTERM);
    m_hSignals = ::signalfd(-1, &m_stopSet, SFD_CLOEXEC | SFD_NONBLOCK);
    if (m_hSignals < 0)
        m_nError = errno;
}

CStopSignals::~CStopSignals()
{
    if (m_bCaught) {
        // A signal left pending would end the process the moment it is unblocked.
        Drain();
        ::pthread_sigmask(SIG_SETMASK, &m_oldMask, nullptr);
    }
    if (m_hSignals >= 0)
        ::close(m_hSignals);
}

void CStopSignals::Catch()
{
    if (!Ok() || m_bCaught)
        return;
    ::pthread_sigmask(SIG_BLOCK, &m_stopSet, &m_oldMask);
    m_bCaught = true;
}

int CStopSignals::Drain() const
{
    int last = 0;
    signalfd_siginfo info[4];
    for (;;) {
        const ssize_t n = ::read(m_hSignals, info, sizeof info);
        if (n < static_cast<ssize_t>(sizeof info[0]))
            return last;
        last = static_cast<int>(info[static_cast<std::size_t>(n) / sizeof info[0] - 1].ssi_signo);
    }
}

} // namespace cli
