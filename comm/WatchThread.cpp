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
    ITermiosControl& control = m_control;
    CCommReceiveQueue& queue = m_shared.m_receive;

    int modemBits = 0;
    bool haveModem = control.GetModemBits(m_fd, modemBits) == 0;
    LineCounters counters;
    bool haveCounters = control.GetCounters(m_fd, counters) == 0;
    int errorCount = counters.Errors();

    unsigned pending = 0;
    bool outstanding = false; // a notification was posted and its handshake is not set yet
    bool watchingPort = true;
    m_shared.m_nLastEvent = 0;

    auto lose = [&] {
        if (!watchingPort)
            return;
        watchingPort = false;
        m_shared.m_bConnectionLost = true;
        pending |= kPendingLost;
        TraceLine("comm", "device gone: " + m_strDevicePath);
    };
    auto drain = [&] {
        std::size_t added = 0;
        auto result = queue.Pump(m_fd, added);
        if (added > 0)
            pending |= kPendingRx;
        if (result == CCommReceiveQueue::PumpResult::Gone)
            lose();
    };

    while (m_shared.m_bActive.load()) {
        if (outstanding && m_shared.m_hHandshake.IsSet())
            outstanding = false;
        if (!outstanding && pending != 0) {
            for (const Notification& n : kOrder) {
                if (!(pending & n.bit))
                    continue;
                pending &= ~n.bit;
                // Bytes that the window already took with an earlier notification need no second one.
                if (n.bit == kPendingRx && queue.Size() == 0)
                    break;
                m_shared.m_hHandshake.Reset();
                INotifyTarget* target = m_shared.m_pNotifyTarget.load();
                if (target) {
                    m_shared.m_nLastEvent = n.eventCode;
                    outstanding = true;
                    target->Post(kComMessage, static_cast<std::uintptr_t>(m_fd), n.lParam);
                }
                break;
            }
            continue;
        }

        // Woken by a set handshake only when there is something left to post; otherwise the next bytes
        // or modem change wake it, and it finds the handshake set then.
        bool wantHandshake = outstanding && pending != 0;
        m_shared.m_bWakeOnHandshake = wantHandshake;
        if (wantHandshake && m_shared.m_hHandshake.IsSet())
            continue;

        pollfd fds[2] = { { m_shared.m_wake.Fd(), POLLIN, 0 }, { watchingPort ? m_fd : -1, 0, 0 } };
        // A full queue leaves the rest in the kernel; a hang-up is reported all the same.
        if (watchingPort && !queue.Full())
            fds[1].events = POLLIN;
        int timeout = watchingPort && (haveModem || haveCounters) ? kModemPollMs : -1;
        int rc = ::poll(fds, 2, timeout);
        if (rc < 0) {
            if (errno == EINTR)
                continue;
            TraceLine("comm", "watch thread poll failed");
            return;
        }
        if (fds[0].revents & POLLIN)
            m_shared.m_wake.Drain();
        if (fds[1].revents & POLLIN)
            drain();
        if (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)) {
            drain(); // what the device sent before it went is still delivered
            lose();
        }
        if (watchingPort && haveModem) {
            int bits = 0;
            if (control.GetModemBits(m_fd, bits) == 0) {
                if ((bits ^ modemBits) & TIOCM_CTS)
                    pending |= kPendingCts;
                if ((bits ^ modemBits) & TIOCM_DSR)
                    pending |= kPendingDsr;
                modemBits = bits;
            }
        }
        if (watchingPort && haveCounters) {
            LineCounters now;
            if (control.GetCounters(m_fd, now) == 0) {
                if (now.Errors() != errorCount)
                    pending |= kPendingError;
                errorCount = now.Errors();
            }
        }
    }
}
