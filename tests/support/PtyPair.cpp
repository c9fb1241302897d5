// A pseudo-terminal pair for tests, with timed reads and writes on the master.
#include "tests/support/PtyPair.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace vtest {

using Clock = std::chrono::steady_clock;

// Opens a raw pseudo-terminal and bounds the master's reads and writes by time. The master is
// non-blocking, so the transfer loops with a deadline try the call first and poll only when it
// moved nothing. That deadline is fixed on entry, and partial progress does not extend it;
// ReadMasterAvailable instead starts a new wait after each chunk. Reads return what they have
// gathered on a timeout or error, while a write reports false.
static int RemainingMs(Clock::time_point deadline)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // Never negative, since poll would take a negative timeout as waiting forever; at 0 it still
    // checks once.
    return left < 0 ? 0 : static_cast<int>(left);
}

static bool WaitFor(int fd, short events, int timeoutMs)
{
    pollfd p { fd, events, 0 };
    for (;;) {
        int rc = ::poll(&p, 1, timeoutMs);
        if (rc < 0 && errno == EINTR)
            continue;
        // A hang-up or error also counts as ready, so true does not promise data; the read or
        // write that follows finds out.
        return rc > 0;
    }
}

bool WaitReadable(int fd, std::chrono::milliseconds timeout)
{
    return WaitFor(fd, POLLIN, static_cast<int>(timeout.count()));
}

PtyPair::PtyPair()
{
    termios raw {};
    // Raw mode turns off echo, line editing and newline translation, so bytes cross unchanged both
    // ways.
    cfmakeraw(&raw);
    raw.c_cflag |= CLOCAL | CREAD;
    char name[256] = {};
    if (::openpty(&m_master, &m_slave, name, &raw, nullptr) != 0) {
        m_error = std::string("openpty: ") + std::strerror(errno);
        // With both at -1, Ok() is false and the destructor closes nothing.
        m_master = m_slave = -1;
        return;
    }
    m_slavePath = name;
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    ::fcntl(m_master, F_SETFD, FD_CLOEXEC);
    ::fcntl(m_slave, F_SETFD, FD_CLOEXEC);
}

PtyPair::~PtyPair()
{
    CloseMaster();
    CloseSlave();
}

bool PtyPair::WriteMaster(std::string_view data, std::chrono::milliseconds timeout)
{
    auto deadline = Clock::now() + timeout;
    while (!data.empty()) {
        ssize_t n = ::write(m_master, data.data(), data.size());
        if (n > 0) {
            data.remove_prefix(static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN)
            return false;
        if (!WaitFor(m_master, POLLOUT, RemainingMs(deadline)))
            return false;
    }
    return true;
}

std::string PtyPair::ReadMaster(std::size_t count, std::chrono::milliseconds timeout)
{
    auto deadline = Clock::now() + timeout;
    std::string out;
    char buf[4096];
    while (out.size() < count) {
        // Asks for no more than is still missing, so bytes beyond count stay queued for the next
        // read.
        ssize_t n = ::read(m_master, buf, std::min(sizeof buf, count - out.size()));
        if (n > 0) {
            out.append(buf, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN)
            break;
        if (!WaitFor(m_master, POLLIN, RemainingMs(deadline)))
            break;
    }
    return out;
}

std::string PtyPair::ReadMasterUntil(std::string_view suffix, std::chrono::milliseconds timeout)
{
    auto deadline = Clock::now() + timeout;
    std::string out;
    // An empty suffix matches at once, and nothing is read.
    while (!(
        out.size() >= suffix.size() && out.compare(out.size() - suffix.size(), suffix.size(), suffix) == 0)) {
        char c;
        // One byte at a time, so nothing after the suffix is taken from the next read.
        ssize_t n = ::read(m_master, &c, 1);
        if (n == 1) {
            out.push_back(c);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN)
            break;
        if (!WaitFor(m_master, POLLIN, RemainingMs(deadline)))
            break;
    }
    return out;
}

std::string PtyPair::ReadMasterAvailable(
    std::chrono::milliseconds firstTimeout, std::chrono::milliseconds quiet)
{
    std::string out;
    int wait = static_cast<int>(firstTimeout.count());
    char buf[4096];
    while (WaitFor(m_master, POLLIN, wait)) {
        ssize_t n = ::read(m_master, buf, sizeof buf);
        if (n <= 0)
            break;
        out.append(buf, static_cast<std::size_t>(n));
        // From the first chunk on, only the quiet time counts: with 5 s and 50 ms, the read ends
        // 50 ms after the last chunk.
        wait = static_cast<int>(quiet.count());
    }
    return out;
}

void PtyPair::CloseMaster()
{
    if (m_master >= 0)
        ::close(m_master);
    // Makes a second close harmless, as when a test closes the master before the destructor does.
    m_master = -1;
}

void PtyPair::CloseSlave()
{
    if (m_slave >= 0)
        ::close(m_slave);
    m_slave = -1;
}

} // namespace vtest
