// The loop of the watch thread: poll() on the port and the wake-up eventfd, one notification at a time.
#include "comm/WatchThread.h"

#include "comm/CCommShared.h"
#include "comm/TermiosControl.h"
#include "records/Trace.h"

#include <cerrno>
#include <cstdint>
#include <poll.h>
#include <sys/ioctl.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace {

// How often modem lines and error counters are read on devices that have them. Ptys have neither, and
// then the thread sleeps in poll() without a timeout.
constexpr int kModemPollMs = 50;

enum Pending : unsigned {
    kPendingRx = 1,
    kPendingCts = 2,
    kPendingDsr = 4,
    kPendingError = 8,
    kPendingLost = 16,
};

struct Notification {
    Pending bit;
    int eventCode;
    std::intptr_t lParam;
};

// The order in which one round's events are told.
constexpr Notification kOrder[] = {
    { kPendingRx, kEventRxChar, kComRxChar },
    { kPendingCts, kEventCts, kComCts },
    { kPendingDsr, kEventDsr, kComDsr },
    { kPendingError, kEventLineError, kComLineError },
    { kPendingLost, kEventConnectionLost, kComConnectionLost },
};

} // namespace

CWatchThread::CWatchThread(CCommShared& shared, ITermiosControl& control, int fd, std::string devicePath)
    : m_shared(shared)
    , m_control(control)
    , m_fd(fd)
    , m_strDevicePath(std::move(devicePath))
{
}

CWatchThread::~CWatchThread()
{
    Stop();
}

bool CWatchThread::Start()
{
    try {
        m_thread = std::thread([this] { Run(); });
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

void CWatchThread::Stop()
{
    if (!m_thread.joinable())
        return;
    m_shared.m_wake.Ring();
    // Releases a thread that waits for its handshake; the window may set it again, which is harmless.
    m_shared.m_hHandshake.Set();
    m_thread.join();
}

void CWatchThread::Run()
{
    // The Windows program raised this thread's priority; an unprivileged Linux process cannot, and the
    // thread only drains the tty into memory, so normal priority keeps up.
    try {
        Loop();
    } catch (...) {
        TraceLine("comm", "watch thread ended by an exception");
    }
}

void CWatchThread::Loop()
{
    m_state = LoopState {};
    m_state.haveModem = m_control.GetModemBits(m_fd, m_state.modemBits) == 0;
    LineCounters counters;
    m_state.haveCounters = m_control.GetCounters(m_fd, counters) == 0;
    m_state.errorCount = counters.Errors();
    m_shared.m_nLastEvent = 0;

    while (m_shared.m_bActive.load()) {
        if (m_state.outstanding && m_shared.m_hHandshake.IsSet())
            m_state.outstanding = false;
        if (!m_state.outstanding && m_state.pending != 0) {
            PostNext();
            continue;
        }
        // Woken by a set handshake only when there is something left to post; otherwise the next bytes
        // or modem change wake it, and it finds the handshake set then.
        const bool wantHandshake = m_state.outstanding && m_state.pending != 0;
        m_shared.m_bWakeOnHandshake = wantHandshake;
        if (wantHandshake && m_shared.m_hHandshake.IsSet())
            continue;
        if (!WaitForEvents())
            return;
        if (m_state.watchingPort)
            CheckLines();
    }
}

void CWatchThread::PostNext()
{
    for (const Notification& n : kOrder) {
        if (!(m_state.pending & n.bit))
            continue;
        m_state.pending &= ~n.bit;
        // Bytes that the window already took with an earlier notification need no second one.
        if (n.bit == kPendingRx && m_shared.m_receive.Size() == 0)
            return;
        m_shared.m_hHandshake.Reset();
        INotifyTarget* target = m_shared.m_pNotifyTarget.load();
        if (target) {
            m_shared.m_nLastEvent = n.eventCode;
            m_state.outstanding = true;
            target->Post(kComMessage, static_cast<std::uintptr_t>(m_fd), n.lParam);
        }
        return;
    }
}

bool CWatchThread::WaitForEvents()
{
    CCommReceiveQueue& queue = m_shared.m_receive;
    pollfd fds[2] = { { m_shared.m_wake.Fd(), POLLIN, 0 }, { m_state.watchingPort ? m_fd : -1, 0, 0 } };
    // A full queue leaves the rest in the kernel; a hang-up is reported all the same.
    if (m_state.watchingPort && !queue.Full())
        fds[1].events = POLLIN;
    const int timeout
        = m_state.watchingPort && (m_state.haveModem || m_state.haveCounters) ? kModemPollMs : -1;
    const int rc = ::poll(fds, 2, timeout);
    if (rc < 0) {
        if (errno == EINTR)
            return true;
        TraceLine("comm", "watch thread poll failed");
        return false;
    }
    if (fds[0].revents & POLLIN)
        m_shared.m_wake.Drain();
    if (fds[1].revents & POLLIN)
        Drain();
    if (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)) {
        Drain(); // what the device sent before it went is still delivered
        Lose();
    }
    return true;
}

void CWatchThread::Drain()
{
    std::size_t added = 0;
    const auto result = m_shared.m_receive.Pump(m_fd, added);
    if (added > 0)
        m_state.pending |= kPendingRx;
    if (result == CCommReceiveQueue::PumpResult::Gone)
        Lose();
}

void CWatchThread::Lose()
{
    if (!m_state.watchingPort)
        return;
    m_state.watchingPort = false;
    m_shared.m_bConnectionLost = true;
    m_state.pending |= kPendingLost;
    TraceLine("comm", "device gone: " + m_strDevicePath);
}

void CWatchThread::CheckLines()
{
    if (m_state.haveModem) {
        int bits = 0;
        if (m_control.GetModemBits(m_fd, bits) == 0) {
            if ((bits ^ m_state.modemBits) & TIOCM_CTS)
                m_state.pending |= kPendingCts;
            if ((bits ^ m_state.modemBits) & TIOCM_DSR)
                m_state.pending |= kPendingDsr;
            m_state.modemBits = bits;
        }
    }
    if (m_state.haveCounters) {
        LineCounters now;
        if (m_control.GetCounters(m_fd, now) == 0) {
            if (now.Errors() != m_state.errorCount)
                m_state.pending |= kPendingError;
            m_state.errorCount = now.Errors();
        }
    }
}
