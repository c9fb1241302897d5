// A termios seam for engine tests: passes every call to the system, records what the engine handed to
// the kernel, and can stand in for the modem lines and error counters that a pty does not have.
#pragma once

#include "comm/TermiosControl.h"

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <sys/ioctl.h>
#include <vector>

namespace vtest {

class RecordingControl : public ITermiosControl {
public:
    // cflag bits OR-ed into what GetAttributes reads, to stand for a port configured otherwise before.
    tcflag_t extraCflag = 0;
    // When set, the modem lines and counters are simulated instead of asking the pty.
    bool simulateModem = false;
    std::atomic<int> modemBits { TIOCM_CTS | TIOCM_DSR };
    std::atomic<int> frameErrors { 0 };
    // The descriptor the engine last asked about, for tests that read a real device back.
    std::atomic<int> lastFd { -1 };

    int GetAttributes(int fd, termios& tio) override
    {
        int rc = SystemTermiosControl().GetAttributes(fd, tio);
        tio.c_cflag |= extraCflag;
        lastFd = fd;
        Log("get");
        return rc;
    }

    int SetAttributes(int fd, const termios& tio, unsigned baudRate) override
    {
        {
            std::lock_guard lock(m_mutex);
            m_set = tio;
            m_baud = baudRate;
        }
        Log("set");
        return SystemTermiosControl().SetAttributes(fd, tio, baudRate);
    }

    int GetModemBits(int fd, int& bits) override
    {
        if (!simulateModem)
            return SystemTermiosControl().GetModemBits(fd, bits);
        bits = modemBits.load();
        return 0;
    }

    int SetModemBits(int fd, int bits, bool raise) override
    {
        if (bits & TIOCM_DTR)
            Log(raise ? "dtr+" : "dtr-");
        int rc = SystemTermiosControl().SetModemBits(fd, bits, raise);
        return simulateModem ? 0 : rc;
    }

    int GetCounters(int fd, LineCounters& counters) override
    {
        if (!simulateModem)
            return SystemTermiosControl().GetCounters(fd, counters);
        counters = LineCounters {};
        counters.frame = frameErrors.load();
        return 0;
    }

    int GetSpeed(int fd, unsigned& rate) override { return SystemTermiosControl().GetSpeed(fd, rate); }

    std::optional<termios> LastSet() const
    {
        std::lock_guard lock(m_mutex);
        return m_set;
    }
    unsigned LastBaud() const
    {
        std::lock_guard lock(m_mutex);
        return m_baud;
    }
    std::vector<std::string> Calls() const
    {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }

private:
    void Log(const char* what)
    {
        std::lock_guard lock(m_mutex);
        m_calls.emplace_back(what);
    }

    mutable std::mutex m_mutex;
    std::optional<termios> m_set;
    unsigned m_baud = 0;
    std::vector<std::string> m_calls;
};

} // namespace vtest
