// CCaptureLoop: the event loop of `vantrix-cli capture`. It stands in for the window's thread: the
// engine's threads post notifications into it, the pipeline starts its timers on it, and SIGINT or
// SIGTERM end it.
//
// Threads: Post may be called from any thread (it queues and wakes the loop); everything else, and
// every handler and timer callback, runs on the thread that calls Run.
#pragma once

#include "cli/StopSignals.h"
#include "comm/CNotifyQueue.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>

namespace cli {

class CCaptureLoop : public INotifyTarget {
public:
    using Clock = std::chrono::steady_clock;
    using Handler = std::function<void(unsigned message, std::uintptr_t wParam, std::intptr_t lParam)>;

    // Run ends when `stopSignals` becomes readable; it must outlive the loop.
    explicit CCaptureLoop(const CStopSignals& stopSignals);
    CCaptureLoop(const CCaptureLoop&) = delete;
    CCaptureLoop& operator=(const CCaptureLoop&) = delete;

    // False when the wake-up descriptors could not be made.
    bool Ok() const { return m_posted.Ok() && m_stopSignals.Ok(); }

    void Post(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override;
    // Runs `callback` from Run, `milliseconds` from now; timers of the same moment in the order started.
    void StartTimer(unsigned long milliseconds, std::function<void()> callback);

    // Why Run returned.
    enum class End { Stopped, Signal, Deadline, Idle };

    // Dispatches notifications and timers until Stop, a stop signal, `deadline` or `idle` without a
    // call of NoteActivity. `afterTimer`, when given, runs after every timer callback, as the handler's
    // own tail runs after every notification.
    End Run(const Handler& handler, std::optional<Clock::time_point> deadline,
        std::optional<std::chrono::milliseconds> idle, const std::function<void()>& afterTimer = {});
    // Ends Run after the current handler (window's thread only).
    void Stop() { m_bStop = true; }
    // Received bytes were handled: the idle time starts again.
    void NoteActivity() { m_lastActivity = Clock::now(); }

private:
    CNotifyQueue m_posted { CNotifyQueue::Wake::Pollable };
    const CStopSignals& m_stopSignals;
    std::multimap<Clock::time_point, std::function<void()>> m_timers;
    Clock::time_point m_lastActivity;
    bool m_bStop = false;
};

} // namespace cli
