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
            NoteArrivalLocked(static_cast<std::size_t>(n));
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
    HandOutMarksLocked(SizeLocked(), nullptr);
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

std::size_t CCommReceiveQueue::Take(char* buffer, std::size_t count, bool* wasFull, ByteArrivals* arrivals)
{
    std::lock_guard lock(m_mutex);
    if (wasFull)
        *wasFull = SizeLocked() >= m_limit;
    std::size_t n = std::min(count, SizeLocked());
    if (n == 0)
        return 0;
    std::memcpy(buffer, m_data.data() + m_head, n);
    HandOutMarksLocked(n, arrivals);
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
    m_marks.clear();
    m_nTaken = m_nQueued;
}

void CCommReceiveQueue::Append(const char* data, std::size_t size)
{
    std::lock_guard lock(m_mutex);
    m_data.append(data, size);
    NoteArrivalLocked(size);
}

void CCommReceiveQueue::KeepArrivalTimes(bool keep)
{
    std::lock_guard lock(m_mutex);
    m_bKeepArrivals = keep;
    if (!keep)
        m_marks.clear();
}

void CCommReceiveQueue::NoteArrivalLocked(std::size_t added)
{
    const std::uint64_t index = m_nQueued;
    m_nQueued += added;
    if (!m_bKeepArrivals || added == 0)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (!m_marks.empty()) {
        const auto gap = m_marks.size() < kMaxMarks ? std::chrono::milliseconds(1) : std::chrono::seconds(1);
        if (now - m_marks.back().time < gap)
            return;
    }
    m_marks.push_back({ index, now });
}

void CCommReceiveQueue::HandOutMarksLocked(std::size_t taken, ByteArrivals* arrivals)
{
    const std::uint64_t begin = m_nTaken;
    const std::uint64_t end = begin + taken;
    m_nTaken = end;
    if (arrivals)
        arrivals->clear();
    if (m_marks.empty())
        return;
    if (arrivals) {
        // The mark at or before the first byte taken, then those inside the range.
        for (std::size_t i = 0; i < m_marks.size() && m_marks[i].index < end; ++i) {
            const bool inside = m_marks[i].index > begin;
            const bool covers = i + 1 == m_marks.size() || m_marks[i + 1].index > begin;
            if (inside)
                arrivals->push_back({ static_cast<std::size_t>(m_marks[i].index - begin), m_marks[i].time });
            else if (covers)
                arrivals->push_back({ 0, m_marks[i].time });
        }
    }
    // A mark stays while bytes after the range still belong to it.
    while (m_marks.size() > 1 && m_marks[1].index <= end)
        m_marks.pop_front();
    if (m_marks.size() == 1 && m_marks.front().index < end && m_nQueued == end)
        m_marks.pop_front();
}
