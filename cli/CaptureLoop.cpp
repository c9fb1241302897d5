// The capture's event loop: poll() on the notification queue's eventfd and the stop signals' signalfd,
// with the nearest timer, deadline or idle limit as its timeout.
#include "cli/CaptureLoop.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <poll.h>
#include <vector>

namespace cli {

CCaptureLoop::CCaptureLoop(const CStopSignals& stopSignals)
    : m_stopSignals(stopSignals)
    , m_lastActivity(Clock::now())
{
}

void CCaptureLoop::Post(unsigned message, std::uintptr_t wParam, std::intptr_t lParam)
{
    m_posted.Post(message, wParam, lParam);
}

void CCaptureLoop::StartTimer(unsigned long milliseconds, std::function<void()> callback)
{
    // multimap keeps timers of the same moment in the order they were started.
    m_timers.emplace(Clock::now() + std::chrono::milliseconds(milliseconds), std::move(callback));
}

CCaptureLoop::End CCaptureLoop::Run(const Handler& handler, std::optional<Clock::time_point> deadline,
    std::optional<std::chrono::milliseconds> idle, const std::function<void()>& afterTimer)
{
    m_bStop = false;
    m_lastActivity = Clock::now();
    for (;;) {
        // Everything posted so far, in order; each handler may post or start timers itself.
        while (const std::optional<CNotification> posted = m_posted.TryNext()) {
            handler(posted->message, posted->wParam, posted->lParam);
            if (m_bStop)
                return End::Stopped;
        }
        // Only the timers due now: one that a callback starts waits for the next round, so a chain of
        // timers (the rest of a flood) cannot keep the deadline, the idle limit and the stop signals out.
        Clock::time_point now = Clock::now();
        std::vector<std::function<void()>> due;
        while (!m_timers.empty() && m_timers.begin()->first <= now) {
            due.push_back(std::move(m_timers.begin()->second));
            m_timers.erase(m_timers.begin());
        }
        for (auto& callback : due) {
            callback();
            if (afterTimer)
                afterTimer();
            if (m_bStop)
                return End::Stopped;
        }
        now = Clock::now();
        if (deadline && now >= *deadline)
            return End::Deadline;
        if (idle && now >= m_lastActivity + *idle)
            return End::Idle;

        std::optional<Clock::time_point> wake = deadline;
        if (idle)
            wake = wake ? std::min(*wake, m_lastActivity + *idle) : m_lastActivity + *idle;
        if (!m_timers.empty())
            wake = wake ? std::min(*wake, m_timers.begin()->first) : m_timers.begin()->first;
        // Without a deadline, an idle limit or a timer, only a post or a stop signal ends the wait.
        int timeout = -1;
        if (wake) {
            const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*wake - now).count();
            timeout = static_cast<int>(std::clamp<long long>(wait, 0, INT_MAX));
        }
        pollfd fds[2] = { { m_posted.WakeFd(), POLLIN, 0 }, { m_stopSignals.ReadFd(), POLLIN, 0 } };
        const int rc = ::poll(fds, 2, timeout);
        if (rc < 0 && errno != EINTR)
            return End::Stopped;
        if (rc > 0 && (fds[1].revents & POLLIN)) {
            m_stopSignals.Drain();
            return End::Signal;
        }
        // Drained before the posts are taken, so one made after the last take wakes the next poll().
        if (rc > 0 && (fds[0].revents & POLLIN))
            m_posted.DrainWake();
    }
}

} // namespace cli
