// CStopSignals: SIGINT and SIGTERM as a readable descriptor (a signalfd), so that an event loop waits
// for them in poll() beside its other descriptors. The simulator and the capture loop use it.
//
// Catch blocks both signals in the calling thread; threads started after it inherit the mask, so no
// thread runs a handler and a stop signal stays pending until the loop reads it. No handler means no
// runtime can defer one (ThreadSanitizer runs async handlers only at its next intercepted call), and
// the loop's poll() may wait without a time limit.
//
// Errors: a signalfd that could not be made shows in Ok() and ErrorCode().
//
// Threads: Catch must run before the process starts a thread that should not receive the signals; the
// rest on the loop's thread.
#pragma once

#include <csignal>

namespace cli {

class CStopSignals {
public:
    // Makes the descriptor; Ok tells whether that worked. Nothing is blocked before Catch.
    CStopSignals();
    // Reads away stop signals that are still pending, puts the signal mask back, closes the descriptor.
    ~CStopSignals();
    CStopSignals(const CStopSignals&) = delete;
    CStopSignals& operator=(const CStopSignals&) = delete;

    bool Ok() const { return m_hSignals >= 0; }
    // errno of the failed signalfd when Ok is false.
    int ErrorCode() const { return m_nError; }

    // From now on SIGINT and SIGTERM make ReadFd readable instead of ending the process.
    void Catch();
    bool Caught() const { return m_bCaught; }

    int ReadFd() const { return m_hSignals; }
    // Reads away the signals that have arrived; returns the number of the last (SIGINT, SIGTERM), 0
    // when none had.
    int Drain() const;

private:
    int m_hSignals = -1;
    int m_nError = 0;
    bool m_bCaught = false;
    sigset_t m_stopSet {};
    sigset_t m_oldMask {};
};

} // namespace cli
