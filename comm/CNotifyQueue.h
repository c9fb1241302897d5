// CNotifyQueue: a notification target that queues what the engine's threads post, for a thread that
// stands in for the window: the command-line tool, the tests and the benchmarks take the posts one by
// one, in the order they were made, waiting for the next one or polling a descriptor for it.
//
// Errors: a pollable queue whose eventfd could not be made says so in Ok(); it still queues and wakes
// threads that wait in Next.
//
// Threads: Post may be called from any thread and never blocks for long; Next, TryNext and Pending too.
// Taking is meant for one thread, the one that plays the window.
#pragma once

#include "comm/CWakeFd.h"
#include "comm/NotifyTarget.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

// One post of INotifyTarget, as it was made.
struct CNotification {
    unsigned message;
    std::uintptr_t wParam;
    std::intptr_t lParam;
};

class CNotifyQueue : public INotifyTarget {
public:
    // How a waiting thread learns of a post: in Next only, or also through a descriptor that an event
    // loop polls beside its others (WakeFd).
    enum class Wake { InNext, Pollable };

    explicit CNotifyQueue(Wake wake = Wake::InNext);

    void Post(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override;

    // The oldest post not taken yet, waiting for one without end.
    CNotification Next();
    // The same, waiting at most `timeout`; nothing when none came in time.
    std::optional<CNotification> Next(std::chrono::milliseconds timeout);
    // The oldest post not taken yet, without waiting.
    std::optional<CNotification> TryNext();
    std::size_t Pending() const;

    // A pollable queue: false when its eventfd could not be made.
    bool Ok() const { return !m_pWake || m_pWake->Ok(); }
    // Readable after a post until DrainWake; -1 for a queue that is not pollable. Drain before taking,
    // so that a post made after the last take still leaves the descriptor readable.
    int WakeFd() const { return m_pWake ? m_pWake->Fd() : -1; }
    void DrainWake() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_cond;
    std::deque<CNotification> m_queue;
    std::unique_ptr<CWakeFd> m_pWake;
};
