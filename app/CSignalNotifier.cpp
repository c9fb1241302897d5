// The self-pipe of SIGINT and SIGTERM.
#include "app/CSignalNotifier.h"

#include <QSocketNotifier>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The write end of the one notifier's pipe; -1 while there is none.
volatile sig_atomic_t g_nSignalPipe = -1;

void OnSignal(int signal)
{
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    // A full pipe drops the byte: the signals before it are still waiting to be read.
    if (g_nSignalPipe >= 0) {
        [[maybe_unused]] const ssize_t written = ::write(g_nSignalPipe, &byte, 1);
    }
    errno = saved;
}

} // namespace

CSignalNotifier::CSignalNotifier(QObject* parent)
    : QObject(parent)
{
    if (::pipe2(m_fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    g_nSignalPipe = m_fds[1];
    struct sigaction action { };
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls go on; a child process started later gets the default actions back.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, &m_oldInt);
    ::sigaction(SIGTERM, &action, &m_oldTerm);
    m_pNotifier = new QSocketNotifier(m_fds[0], QSocketNotifier::Read, this);
    connect(m_pNotifier, &QSocketNotifier::activated, this, &CSignalNotifier::OnReadable);
}

CSignalNotifier::~CSignalNotifier()
{
    if (m_pNotifier) {
        ::sigaction(SIGINT, &m_oldInt, nullptr);
        ::sigaction(SIGTERM, &m_oldTerm, nullptr);
        g_nSignalPipe = -1;
    }
    for (int fd : m_fds)
        if (fd >= 0)
            ::close(fd);
}

void CSignalNotifier::OnReadable()
{
    unsigned char bytes[16];
    for (;;) {
        const ssize_t n = ::read(m_fds[0], bytes, sizeof bytes);
        if (n <= 0)
            return;
        for (ssize_t i = 0; i < n; ++i)
            emit Signalled(bytes[i]);
    }
}
