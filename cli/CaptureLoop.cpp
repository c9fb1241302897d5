// The capture's event loop: poll() on an eventfd for notifications and a self-pipe for stop signals,
// with the nearest timer, deadline or idle limit as its timeout.
#include "cli/CaptureLoop.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <vector>

namespace cli {

namespace {

std::atomic<int> g_hSignalWrite { -1 };
constexpr long long kLongestWaitMs = 200;

void OnStopSignal(int)
{
    const int fd = g_hSignalWrite.load();
    if (fd >= 0) {
        const char byte = 1;
        [[maybe_unused]] ssize_t n = ::write(fd, &byte, 1);
    }
}

void Drain(int fd)
{
    char buffer[64];
    while (::read(fd, buffer, sizeof buffer) > 0) { }
}

} // namespace

CCaptureLoop::CCaptureLoop()
    : m_lastActivity(Clock::now())
{
    m_hWake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
        m_hSignalRead = fds[0];
        g_hSignalWrite = fds[1];
    }
}

CCaptureLoop::~CCaptureLoop()
{
    const int write = g_hSignalWrite.exchange(-1);
    if (write >= 0)
        ::close(write);
    if (m_hSignalRead >= 0)
        ::close(m_hSignalRead);
    if (m_hWake >= 0)
        ::close(m_hWake);
}

void CCaptureLoop::CatchStopSignals()
{
    struct sigaction action { };
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

void CCaptureLoop::Post(unsigned message, std::uintptr_t wParam, std::intptr_t lParam)
{
    {
        std::lock_guard lock(m_mutex);
        m_posted.push_back({ message, wParam, lParam });
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(m_hWake, &one, sizeof one);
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
        for (;;) {
            Posted posted;
            {
                std::lock_guard lock(m_mutex);
                if (m_posted.empty())
                    break;
                posted = m_posted.front();
                m_posted.pop_front();
            }
            handler(posted.message, posted.wParam, posted.lParam);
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
        // Never wait without end: a runtime that defers signal handlers to its next intercepted call
        // (ThreadSanitizer does) would otherwise hold a stop signal that came just before poll().
        int timeout = static_cast<int>(kLongestWaitMs);
        if (wake) {
            const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*wake - now).count();
            timeout = static_cast<int>(std::clamp<long long>(wait, 0, kLongestWaitMs));
        }
        pollfd fds[2] = { { m_hWake, POLLIN, 0 }, { m_hSignalRead, POLLIN, 0 } };
        const int rc = ::poll(fds, 2, timeout);
        if (rc < 0 && errno != EINTR)
            return End::Stopped;
        if (rc > 0 && (fds[1].revents & POLLIN)) {
            Drain(m_hSignalRead);
            return End::Signal;
        }
        if (rc > 0 && (fds[0].revents & POLLIN))
            Drain(m_hWake);
    }
}

} // namespace cli
