// A notification target for tests that records every post and lets the test wait for the next one.
#pragma once

#include "comm/CNotifyQueue.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

namespace vtest {

using Posted = CNotification;

class RecordingTarget : public INotifyTarget {
public:
    void Post(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override
    {
        {
            std::lock_guard lock(m_mutex);
            m_all.push_back({ message, wParam, lParam });
        }
        m_queue.Post(message, wParam, lParam);
    }

    // The oldest post not taken yet, waiting up to timeout for one.
    std::optional<Posted> Next(std::chrono::milliseconds timeout = std::chrono::seconds(5))
    {
        return m_queue.Next(timeout);
    }

    std::size_t Pending() const { return m_queue.Pending(); }

    // Every post so far, taken or not.
    std::vector<Posted> All() const
    {
        std::lock_guard lock(m_mutex);
        return m_all;
    }

private:
    CNotifyQueue m_queue;
    mutable std::mutex m_mutex;
    std::vector<Posted> m_all;
};

} // namespace vtest
