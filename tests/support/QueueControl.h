// A termios seam for tests of a close's drain: every call goes to the system, except the output queue,
// which it reports as a real UART would: a count that falls at a given rate from the moment the test
// sets it, or never falls (a line that flow control holds).
#pragma once

#include "comm/TermiosControl.h"

#include <chrono>
#include <cstddef>
#include <mutex>

namespace vtest {

class QueueControl : public ITermiosControl {
public:
    using Clock = std::chrono::steady_clock;

    // From now on the queue holds `bytes`, falling by `bytesPerSecond` (0: it never falls).
    void SetQueue(std::size_t bytes, double bytesPerSecond)
    {
        std::lock_guard lock(m_mutex);
        m_nBytes = bytes;
        m_rate = bytesPerSecond;
        m_since = Clock::now();
    }
    int GetOutputQueue(int, std::size_t& bytes) override
    {
        std::lock_guard lock(m_mutex);
        const double gone = std::chrono::duration<double>(Clock::now() - m_since).count() * m_rate;
        bytes = gone >= static_cast<double>(m_nBytes) ? 0 : m_nBytes - static_cast<std::size_t>(gone);
        return 0;
    }

    int GetAttributes(int fd, termios& tio) override { return SystemTermiosControl().GetAttributes(fd, tio); }
    int SetAttributes(int fd, const termios& tio, unsigned baudRate) override
    {
        return SystemTermiosControl().SetAttributes(fd, tio, baudRate);
    }
    int GetModemBits(int fd, int& bits) override { return SystemTermiosControl().GetModemBits(fd, bits); }
    int SetModemBits(int fd, int bits, bool raise) override
    {
        return SystemTermiosControl().SetModemBits(fd, bits, raise);
    }
    int GetCounters(int fd, LineCounters& counters) override
    {
        return SystemTermiosControl().GetCounters(fd, counters);
    }
    int GetSpeed(int fd, unsigned& rate) override { return SystemTermiosControl().GetSpeed(fd, rate); }

private:
    mutable std::mutex m_mutex;
    std::size_t m_nBytes = 0;
    double m_rate = 0;
    Clock::time_point m_since = Clock::now();
};

} // namespace vtest
