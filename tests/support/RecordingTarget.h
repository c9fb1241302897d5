// A notification target for tests that records every post and lets the test wait for the next one.
#pragma once

#include "comm/NotifyTarget.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

namespace vtest {

struct Posted {
    unsigned message;
    std::uintptr_t wParam;
    std::intptr_t lParam;
};

class RecordingTarget : public INotifyTarget {
public:
    void Post(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override
    {
        {
            std::lock_guard lock(m_mutex);
            m_queue.push_back({ message, wParam, lParam });
            m_all.push_back({ message, wParam, lParam });
        }
        m_cond.notify_all();
    }

    // The oldest post not taken yet, waiting up to timeout for one.
    std::optional<Posted> Next(std::chrono::milliseconds timeout = std::chrono::seconds(5))
    {
        std::unique_lock lock(m_mutex);
        if (!m_cond.wait_for(lock, timeout, [this] { return !m_queue.empty(); }))
            return std::nullopt;
        Posted p = m_queue.front();
        m_queue.pop_front();
        return p;
    }

    std::size_t Pending() const
    {
        std::lock_guard lock(m_mutex);
        return m_queue.size();
    }

    std::vector<Posted> All() const
    {
        std::lock_guard lock(m_mutex);
        return m_all;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_cond;
    std::deque<Posted> m_queue;
    std::vector<Posted> m_all;
};

} // namespace vtest
