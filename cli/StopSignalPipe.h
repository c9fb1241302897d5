// CStopSignalPipe: SIGINT and SIGTERM as a readable descriptor (a self-pipe), so that an event loop
// waits for them in poll() beside its other descriptors. The simulator and the capture loop use it.
#pragma once

#include <csignal>

namespace cli {

class CStopSignalPipe {
public:
    // The longest one poll() of a loop that watches ReadFd may wait. A runtime that runs signal
    // handlers only at its next intercepted call (ThreadSanitizer does) would otherwise hold a stop
    // signal that came just before an endless poll().
    static constexpr int kLongestWaitMs = 200;

    // Makes the pipe; Ok tells whether that worked.
    CStopSignalPipe();
    // Puts back the handlers that Catch replaced, then closes the pipe.
    ~CStopSignalPipe();
    CStopSignalPipe(const CStopSignalPipe&) = delete;
    CStopSignalPipe& operator=(const CStopSignalPipe&) = delete;

    bool Ok() const { return m_hRead >= 0; }
    // errno of the failed pipe2 when Ok is false.
    int ErrorCode() const { return m_nError; }

    // From now on SIGINT and SIGTERM make ReadFd readable. One pipe catches them at a time.
    void Catch();
    bool Caught() const { return m_bCaught; }

    int ReadFd() const { return m_hRead; }
    // Reads away what the signals wrote.
    void Drain() const;

private:
    int m_hRead = -1;
    int m_hWrite = -1;
    int m_nError = 0;
    bool m_bCaught = false;
    struct sigaction m_oldSigint { };
    struct sigaction m_oldSigterm { };
};

} // namespace cli
