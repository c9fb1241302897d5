// The drain of a close: the bound, the FIFO's settle and the cut-short.
#include "comm/CCloseDrain.h"

#include <algorithm>

CCloseDrain::Clock::duration CCloseDrain::LineTime(std::size_t bytes, unsigned baud, unsigned frameBits)
{
    if (baud == 0)
        baud = 9600;
    const auto bits = static_cast<long double>(bytes) * std::max(frameBits, 1u);
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<long double>(bits / baud));
}

void CCloseDrain::SetBound(std::size_t queued)
{
    m_nMostQueued = queued;
    m_deadline = m_start + LineTime(queued, m_nBaud, m_nFrameBits) + kMargin;
}

void CCloseDrain::Begin(
    std::size_t queued, bool wroteLately, unsigned baud, unsigned frameBits, Clock::time_point now)
{
    m_nBaud = baud;
    m_nFrameBits = frameBits;
    m_start = now;
    m_nQueuedAtStart = queued;
    m_bEmpty = false;
    m_bSettle = queued > 0 || wroteLately;
    m_bCutShort = false;
    SetBound(queued);
}

CCloseDrain::Outcome CCloseDrain::Poll(std::size_t queued, Clock::time_point now)
{
    if (m_bCutShort.load())
        return Outcome::CutShort;
    // A writer that was still under way when the close began (the file thread's last chunk) adds to
    // the queue; the bound grows with it.
    if (queued > m_nMostQueued)
        SetBound(queued);
    if (queued > 0) {
        m_bEmpty = false;
        m_bSettle = true;
        return now >= m_deadline ? Outcome::TimedOut : Outcome::Running;
    }
    if (!m_bSettle)
        return Outcome::Drained;
    if (!m_bEmpty) {
        m_bEmpty = true;
        m_emptySince = now;
    }
    if (now >= m_emptySince + LineTime(kFifoBytes, m_nBaud, m_nFrameBits) || now >= m_deadline)
        return Outcome::Drained;
    return Outcome::Running;
}
