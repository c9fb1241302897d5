// The engine's receive queue between the watch thread and the window's reads.
#include "comm/CCommReceiveQueue.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

CCommReceiveQueue::CCommReceiveQueue(std::size_t limit)
    : m_limit(limit)
    , m_scratch(64 * 1024)
{
}

CCommReceiveQueue::PumpResult CCommReceiveQueue::Pump(int fd, std::size_t& added)
{
    added = 0;
    for (;;) {
        std::size_t room;
        {
            std::lock_guard lock(m_mutex);
            room = m_limit - std::min(m_limit, SizeLocked());
        }
        if (room == 0)
            return PumpResult::Full;
        // The read itself runs outside the lock, so the window's reads never wait for a system call;
        // with a single pumping thread the order of the bytes is kept all the same.
        ssize_t n = ::read(fd, m_scratch.data(), std::min(room, m_scratch.size()));
        if (n > 0) {
            std::lock_guard lock(m_mutex);
            if (m_head > 0 && m_head >= m_data.size() / 2) {
                m_data.erase(0, m_head);
                m_head = 0;
            }
            m_data.append(m_scratch.data(), static_cast<std::size_t>(n));
            added += static_cast<std::size_t>(n);
            continue;
        }
        // With VMIN = VTIME = 0 a read with nothing waiting returns 0 rather than EAGAIN.
        if (n == 0 || errno == EAGAIN)
            return PumpResult::Drained;
        if (errno == EINTR)
            continue;
        return PumpResult::Gone;
    }
}

CString CCommReceiveQueue::TakeAll(bool* wasFull)
{
    std::lock_guard lock(m_mutex);
    if (wasFull)
        *wasFull = SizeLocked() >= m_limit;
    CString out;
    if (m_head == 0)
        out.swap(m_data);
    else
        out.assign(m_data, m_head, std::string::npos);
    m_data.clear();
    // The next bytes then arrive without a run of small reallocations.
    m_data.reserve(m_scratch.size());
    m_head = 0;
    return out;
}

std::size_t CCommReceiveQueue::Take(char* buffer, std::size_t count, bool* wasFull)
{
    std::lock_guard lock(m_mutex);
    if (wasFull)
        *wasFull = SizeLocked() >= m_limit;
    std::size_t n = std::min(count, SizeLocked());
    if (n == 0)
        return 0;
    std::memcpy(buffer, m_data.data() + m_head, n);
    m_head += n;
    if (m_head == m_data.size()) {
        m_data.clear();
        m_head = 0;
    }
    return n;
}

std::size_t CCommReceiveQueue::Size() const
{
    std::lock_guard lock(m_mutex);
    return SizeLocked();
}

bool CCommReceiveQueue::Full() const
{
    std::lock_guard lock(m_mutex);
    return SizeLocked() >= m_limit;
}

void CCommReceiveQueue::Clear()
{
    std::lock_guard lock(m_mutex);
    m_data.clear();
    m_data.shrink_to_fit();
    m_head = 0;
}

void CCommReceiveQueue::Append(const char* data, std::size_t size)
{
    std::lock_guard lock(m_mutex);
    m_data.append(data, size);
}
