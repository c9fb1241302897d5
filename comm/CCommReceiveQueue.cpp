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
            AppendLocked(m_scratch.data(), static_cast<std::size_t>(n));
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
    CString out(SizeLocked(), '\0');
    TakeLocked(out.data(), out.size());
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
    HandOutMarksLocked(n, arrivals);
    TakeLocked(buffer, n);
    return n;
}

std::size_t CCommReceiveQueue::Size() const
{
    std::lock_guard lock(m_mutex);
    return SizeLocked();
}

std::size_t CCommReceiveQueue::Capacity() const
{
    std::lock_guard lock(m_mutex);
    return m_nCapacity;
}

bool CCommReceiveQueue::Full() const
{
    std::lock_guard lock(m_mutex);
    return SizeLocked() >= m_limit;
}

void CCommReceiveQueue::Clear()
{
    std::lock_guard lock(m_mutex);
    m_ring.reset();
    m_nCapacity = 0;
    m_nBegin = 0;
    m_nSize = 0;
    m_marks.clear();
    m_nTaken = m_nQueued;
}

void CCommReceiveQueue::Append(const char* data, std::size_t size)
{
    std::lock_guard lock(m_mutex);
    AppendLocked(data, size);
    NoteArrivalLocked(size);
}

void CCommReceiveQueue::AppendLocked(const char* data, std::size_t size)
{
    if (size == 0)
        return;
    if (m_nSize + size > m_nCapacity)
        GrowLocked(m_nSize + size);
    // Into the free part of the ring: up to its end, then from its start.
    const std::size_t end = (m_nBegin + m_nSize) % m_nCapacity;
    const std::size_t first = std::min(size, m_nCapacity - end);
    std::memcpy(m_ring.get() + end, data, first);
    std::memcpy(m_ring.get(), data + first, size - first);
    m_nSize += size;
}

void CCommReceiveQueue::GrowLocked(std::size_t needed)
{
    // Doubling from one read's worth keeps the copies few; up to the limit the pump keeps to, beyond it
    // only for Append (tests put in what they like).
    std::size_t capacity = std::max(m_nCapacity, m_scratch.size());
    while (capacity < needed)
        capacity *= 2;
    if (capacity > m_limit && needed <= m_limit)
        capacity = m_limit;
    // new char[] leaves the bytes untouched, so a ring costs resident memory only where bytes went.
    std::unique_ptr<char[]> ring(new char[capacity]);
    const std::size_t first = std::min(m_nSize, m_nCapacity - m_nBegin);
    if (m_nSize > 0) {
        std::memcpy(ring.get(), m_ring.get() + m_nBegin, first);
        std::memcpy(ring.get() + first, m_ring.get(), m_nSize - first);
    }
    m_ring = std::move(ring);
    m_nCapacity = capacity;
    m_nBegin = 0;
}

void CCommReceiveQueue::TakeLocked(char* out, std::size_t count)
{
    if (count == 0)
        return;
    const std::size_t first = std::min(count, m_nCapacity - m_nBegin);
    std::memcpy(out, m_ring.get() + m_nBegin, first);
    std::memcpy(out + first, m_ring.get(), count - first);
    m_nSize -= count;
    m_nBegin = m_nSize == 0 ? 0 : (m_nBegin + count) % m_nCapacity;
    // Drained: a ring that a flood made large goes back to the system (the heap maps buffers of this
    // size on their own), and the next bytes start a small one.
    if (m_nSize == 0 && m_nCapacity > kKeepCapacity) {
        m_ring.reset();
        m_nCapacity = 0;
    }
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
