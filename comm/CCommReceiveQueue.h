// The engine's receive queue: the watch thread drains the tty into it as soon as bytes arrive, so they
// survive a window that is busy or blocked by a modal dialog; the window's reads take them from here.
//
// Threads: one thread pumps (the watch thread); every other member is safe from any thread (one mutex),
// and none of them waits for a system call.
#pragma once

#include "records/Types.h"

#include <cstddef>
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
    std::size_t Take(char* buffer, std::size_t count, bool* wasFull = nullptr);
    std::size_t Size() const;
    bool Full() const;
    void Clear();
    // For tests and the pipeline's own harnesses: puts bytes in as if the line had delivered them.
    void Append(const char* data, std::size_t size);

private:
    std::size_t SizeLocked() const { return m_data.size() - m_head; }

    mutable std::mutex m_mutex;
    std::string m_data;
    std::size_t m_head = 0; // bytes at the front already taken by Take
    std::size_t m_limit;
    std::vector<char> m_scratch;
};
