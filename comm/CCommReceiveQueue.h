// The engine's receive queue: the watch thread drains the tty into it as soon as bytes arrive, so they
// survive a window that is busy or blocked by a modal dialog; the window's reads take them from here.
//
// Memory: the bytes sit in a ring that grows with what waits, up to the limit, and is given back once
// the window has taken everything and the ring had grown past kKeepCapacity: a flood of a few seconds
// does not cost its megabytes for the rest of a session of days.
//
// Arrival times: while KeepArrivalTimes is on, each read that adds bytes notes the time, at most one
// mark a millisecond (one a second once kMaxMarks are held, so a window blocked for hours keeps a
// bounded list), and a take hands out the marks of the bytes it takes.
//
// Threads: one thread pumps (the watch thread); every other member is safe from any thread (one mutex),
// and none of them waits for a system call.
#pragma once

#include "comm/ByteArrival.h"
#include "records/Types.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CCommReceiveQueue {
public:
    // Generous, so that a window blocked for minutes at 115200 baud loses nothing.
    static constexpr std::size_t kDefaultLimit = 16u << 20;

    explicit CCommReceiveQueue(std::size_t limit = kDefaultLimit);

    enum class PumpResult {
        Drained, // the descriptor has nothing more for now
        Full, // the queue reached its limit; the rest stays in the kernel (and its flow control)
        Gone, // the device went away (EIO and the like)
    };
    // Reads everything that fd has waiting, up to the limit; added is the number of bytes queued.
    // Called by one thread only.
    PumpResult Pump(int fd, std::size_t& added);

    // wasFull (when given) tells whether the queue stood at its limit right before this take, decided
    // under the same lock: only then is the pumping thread waiting for room, and it must be woken.
    CString TakeAll(bool* wasFull = nullptr);
    // arrivals (when given) gets the marks of the bytes taken, their offsets counted from buffer; the
    // first mark is at offset 0 whenever arrival times are kept and bytes were taken.
    std::size_t Take(
        char* buffer, std::size_t count, bool* wasFull = nullptr, ByteArrivals* arrivals = nullptr);
    std::size_t Size() const;
    // The bytes of memory the ring holds now (for tests and benchmarks).
    std::size_t Capacity() const;
    bool Full() const;
    void Clear();
    // For tests and the pipeline's own harnesses: puts bytes in as if the line had delivered them.
    void Append(const char* data, std::size_t size);

    // Whether reads note their time (off: no marks are kept and takes hand out none).
    void KeepArrivalTimes(bool keep);

    static constexpr std::size_t kMaxMarks = 1u << 16;
    // A ring no larger than this stays when it drains; a larger one is given back.
    static constexpr std::size_t kKeepCapacity = 1u << 20;

private:
    struct Mark {
        std::uint64_t index; // of the first byte, counted over everything ever queued
        std::chrono::steady_clock::time_point time;
    };
    std::size_t SizeLocked() const { return m_nSize; }
    void AppendLocked(const char* data, std::size_t size);
    void GrowLocked(std::size_t needed);
    // Copies the first `count` waiting bytes to `out` and takes them off the ring.
    void TakeLocked(char* out, std::size_t count);
    void NoteArrivalLocked(std::size_t added);
    void HandOutMarksLocked(std::size_t taken, ByteArrivals* arrivals);

    mutable std::mutex m_mutex;
    std::unique_ptr<char[]> m_ring;
    std::size_t m_nCapacity = 0;
    std::size_t m_nBegin = 0; // where the oldest waiting byte is
    std::size_t m_nSize = 0; // bytes waiting
    std::size_t m_limit;
    std::vector<char> m_scratch;
    bool m_bKeepArrivals = false;
    std::deque<Mark> m_marks;
    std::uint64_t m_nQueued = 0; // bytes ever queued
    std::uint64_t m_nTaken = 0; // bytes ever taken (or cleared)
};
