// The engine's close that lets the output go first: the drain begun, polled, cut short or waited out.
#include "comm/CCommImpl.h"

#include "comm/TermiosControl.h"
#include "records/Trace.h"

#include <poll.h>

// Lets queued output go out before the port closes. BeginClose stops the file thread and waiting
// writers, asks the driver how many bytes are queued, and either closes at once or sets
// m_bClosingDrain. PollClose then feeds fresh counts to m_closeDrain until the outcome is no
// longer Running, and closes the port. Cutting a drain short takes effect only at the next
// PollClose, so the caller must keep polling once BeginClose has returned TRUE; CloseDrained does
// this in a blocking loop.
void CComm::StopTransmission()
{
    m_pImpl->m_transmitter.StopTransmission();
    if (m_pImpl->m_bClosingDrain.load())
        m_pImpl->m_closeDrain.CutShort();
}

BOOL CComm::BeginClose()
{
    CImpl& d = *m_pImpl;
    if (!IsOpen()) {
        d.m_bClosingDrain = false;
        return FALSE;
    }
    if (d.m_bClosingDrain.load()) {
        d.m_closeDrain.CutShort(); // a second close request
        return TRUE;
    }
    // The file thread ends at once; what it handed to the tty already drains with the rest.
    d.m_transmitter.StopTransmission();
    InterruptWrites();
    // Set before the driver is asked, so a driver that cannot report its queue leaves Drained as
    // the outcome.
    d.m_closeOutcome = CloseOutcome::Drained;
    std::size_t queued = 0;
    if (d.Control().GetOutputQueue(d.m_shared.m_hComm, queued) != 0) {
        d.ClosePort();
        return FALSE;
    }
    const auto now = CCloseDrain::Clock::now();
    const auto lastWrite
        = CCloseDrain::Clock::time_point(CCloseDrain::Clock::duration(d.m_shared.m_nLastWriteTicks));
    // An empty queue does not prove a silent line: bytes written within the last FIFO's time may
    // still be shifting out.
    const bool wroteLately
        = now - lastWrite < CCloseDrain::LineTime(CCloseDrain::kFifoBytes, d.m_nLineBaud, d.m_nFrameBits);
    d.m_closeDrain.Begin(queued, wroteLately, d.m_nLineBaud, d.m_nFrameBits, now);
    // Polled at once with the same count, so an idle line closes here and the caller never has to
    // poll.
    const CloseOutcome outcome = d.m_closeDrain.Poll(queued, now);
    if (outcome != CloseOutcome::Running) {
        d.m_closeOutcome = outcome;
        d.ClosePort();
        return FALSE;
    }
    TraceLine("comm", "close waits for " + std::to_string(queued) + " bytes still queued");
    d.m_bClosingDrain = true;
    return TRUE;
}

BOOL CComm::PollClose()
{
    CImpl& d = *m_pImpl;
    // With no drain under way this only reports whether the port is closed; it closes nothing
    // itself.
    if (!d.m_bClosingDrain.load())
        return IsOpen() ? FALSE : TRUE;
    std::size_t queued = 0;
    CloseOutcome outcome = CloseOutcome::Drained;
    // A device that went away in the meantime has nothing more to send.
    if (d.Control().GetOutputQueue(d.m_shared.m_hComm, queued) == 0)
        outcome = d.m_closeDrain.Poll(queued, CCloseDrain::Clock::now());
    if (outcome == CloseOutcome::Running)
        return FALSE;
    if (outcome != CloseOutcome::Drained)
        TraceLine("comm", std::to_string(queued) + " bytes still queued are purged at the close");
    d.m_bClosingDrain = false;
    d.m_closeOutcome = outcome;
    d.ClosePort();
    return TRUE;
}

CComm::CloseOutcome CComm::CloseDrained(int cancelFd)
{
    constexpr int kPollMs = 10;
    if (!BeginClose())
        return m_pImpl->m_closeOutcome;
    while (!PollClose()) {
        pollfd p { cancelFd, POLLIN, 0 };
        // Without a cancelFd, poll gets zero descriptors and is a plain 10 ms sleep.
        if (::poll(&p, cancelFd >= 0 ? 1 : 0, kPollMs) > 0 && (p.revents & POLLIN))
            m_pImpl->m_closeDrain.CutShort();
    }
    return m_pImpl->m_closeOutcome;
}

bool CComm::IsClosing() const
{
    return m_pImpl->m_bClosingDrain.load();
}

CCloseDrain::Clock::time_point CComm::CloseDeadline() const
{
    return m_pImpl->m_closeDrain.Deadline();
}

void CComm::CutCloseShort()
{
    m_pImpl->m_closeDrain.CutShort();
}

CComm::CloseOutcome CComm::LastCloseOutcome() const
{
    return m_pImpl->m_closeOutcome;
}
