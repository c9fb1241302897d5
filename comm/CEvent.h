// A manual-reset event: stays set until Reset, so setting it more than once is harmless.
//
// Threads: every member may be called from any thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

class CEvent {
public:
    explicit CEvent(bool initiallySet = false)
        : m_bSet(initiallySet)
    {
    }
    CEvent(const CEvent&) = delete;
    CEvent& operator=(const CEvent&) = delete;

    void Set()
    {
        {
            std::lock_guard lock(m_mutex);
            m_bSet = true;
        }
        m_cond.notify_all();
        if (m_onSet)
            m_onSet(m_pOnSetContext);
    }

    void Reset()
    {
        std::lock_guard lock(m_mutex);
        m_bSet = false;
    }

    bool IsSet() const
    {
        std::lock_guard lock(m_mutex);
        return m_bSet;
    }

    // Waits until the event is set; with a timeout, returns false when it elapsed first.
    bool Wait(std::optional<std::chrono::milliseconds> timeout = std::nullopt) const
    {
        std::unique_lock lock(m_mutex);
        if (!timeout) {
            m_cond.wait(lock, [this] { return m_bSet; });
            return true;
        }
        return m_cond.wait_for(lock, *timeout, [this] { return m_bSet; });
    }

    // A function called after every Set, from the setting thread; the engine uses it to wake its watch
    // thread, which waits on file descriptors rather than on this event. Install it before the event is
    // shared between threads; it must be cheap and must not throw.
    void SetOnSet(void (*onSet)(void*), void* context)
    {
        m_onSet = onSet;
        m_pOnSetContext = context;
    }

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_cond;
    bool m_bSet;
    void (*m_onSet)(void*) = nullptr;
    void* m_pOnSetContext = nullptr;
};
