// Admission of one writer of the line at a time, with a bounded wait for the window's thread.
//
// A mutex with a condition variable rather than std::timed_mutex: glibc's timed lock is invisible to
// ThreadSanitizer, which then reports every unlock as one of an unlocked mutex.
//
// Threads: any.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

class CLineLock {
public:
    // True once this thread is the writer; false when the deadline passed first. No deadline: waits.
    bool Acquire(std::optional<std::chrono::steady_clock::time_point> deadline)
    {
        std::unique_lock lock(m_mutex);
        auto free = [this] { return !m_bBusy; };
        if (!deadline)
            m_cond.wait(lock, free);
        else if (!m_cond.wait_until(lock, *deadline, free))
            return false;
        m_bBusy = true;
        return true;
    }

    void Release()
    {
        {
            std::lock_guard lock(m_mutex);
            m_bBusy = false;
        }
        m_cond.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cond;
    bool m_bBusy = false;
};
