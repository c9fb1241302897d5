// CCloseDrain: how long a close waits for the bytes a device still has to send: until its output queue
// is empty, and then for the time a UART's FIFO takes to empty at the line's rate, which the count
// does not see; never longer than the queued bytes need at the line's rate plus a second (a line that
// flow control holds, a device that never reports empty); and not at all once it is cut short.
//
// It decides from the counts and times it is given and reads no clock itself, so its bound and its
// settle are exact in a test.
//
// Errors: none. Threads: the engine's window thread drives it; CutShort may come from any thread.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>

class CCloseDrain {
public:
    using Clock = std::chrono::steady_clock;

    // Bytes a UART or a USB converter holds beyond what the driver counts (an FT232R keeps 256).
    static constexpr std::size_t kFifoBytes = 256;
    // What the bound allows beyond the time of the queued bytes.
    static constexpr std::chrono::milliseconds kMargin { 1000 };

    enum class Outcome {
        Running, // still waiting
        Drained, // the queue emptied and the FIFO had its time
        TimedOut, // the bound passed with bytes still queued
        CutShort, // a second close request or Stop Transmission
    };

    // Time `bytes` characters of `frameBits` bits (start, data, parity and stop bits) take at `baud`.
    static Clock::duration LineTime(std::size_t bytes, unsigned baud, unsigned frameBits);

    // A close begins with `queued` bytes in the output queue; `wroteLately` says whether bytes went to
    // the device so recently that its FIFO may still hold some even when the queue reads empty.
    void Begin(
        std::size_t queued, bool wroteLately, unsigned baud, unsigned frameBits, Clock::time_point now);
    // The queue as it is `now`: Running while the close should go on waiting.
    Outcome Poll(std::size_t queued, Clock::time_point now);
    void CutShort() { m_bCutShort = true; }

    // The latest moment the close waits for.
    Clock::time_point Deadline() const { return m_deadline; }
    // Bytes the queue held at the start.
    std::size_t QueuedAtStart() const { return m_nQueuedAtStart; }

private:
    void SetBound(std::size_t queued);

    unsigned m_nBaud = 9600;
    unsigned m_nFrameBits = 10;
    Clock::time_point m_start {};
    Clock::time_point m_deadline {};
    // When the queue was first seen empty since it last held bytes; unset while it holds some.
    Clock::time_point m_emptySince {};
    bool m_bEmpty = false;
    // Whether the FIFO may still hold bytes: something was queued or written lately.
    bool m_bSettle = false;
    std::size_t m_nQueuedAtStart = 0;
    std::size_t m_nMostQueued = 0;
    std::atomic<bool> m_bCutShort { false };
};
