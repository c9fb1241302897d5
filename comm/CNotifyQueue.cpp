// The blocking notification queue: a deque under a mutex, a condition variable and an optional eventfd.
#include "comm/CNotifyQueue.h"

// Post appends under the mutex and signals after releasing it; the takers remove from the front
// under the same mutex, so posts leave in the order they were queued. Taking never touches the
// eventfd, which only DrainWake empties: a polling caller drains first, then calls TryNext until
// it returns nothing.
CNotifyQueue::CNotifyQueue(Wake wake)
{
    if (wake == Wake::Pollable)
        m_pWake = std::make_unique<CWakeFd>();
}

void CNotifyQueue::Post(unsigned message, std::uintptr_t wParam, std::intptr_t lParam)
{
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back({ message, wParam, lParam });
    }
    m_cond.notify_one();
    // Rung after the push, so a poller that wakes finds the post already queued.
    if (m_pWake)
        m_pWake->Ring();
}

CNotification CNotifyQueue::Next()
{
    std::unique_lock lock(m_mutex);
    m_cond.wait(lock, [this] { return !m_queue.empty(); });
    CNotification posted = m_queue.front();
    m_queue.pop_front();
    return posted;
}

std::optional<CNotification> CNotifyQueue::Next(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    // The predicate is tested once more at the timeout, so a post that arrives just then is still
    // taken.
    if (!m_cond.wait_for(lock, timeout, [this] { return !m_queue.empty(); }))
        return std::nullopt;
    CNotification posted = m_queue.front();
    m_queue.pop_front();
    return posted;
}

std::optional<CNotification> CNotifyQueue::TryNext()
{
    std::lock_guard lock(m_mutex);
    if (m_queue.empty())
        return std::nullopt;
    CNotification posted = m_queue.front();
    m_queue.pop_front();
    return posted;
}

std::size_t CNotifyQueue::Pending() const
{
    std::lock_guard lock(m_mutex);
    return m_queue.size();
}

void CNotifyQueue::DrainWake() const
{
    if (m_pWake)
        m_pWake->Drain();
}
