// CRawLog: the raw log of a window or a capture: every byte read from the port, exactly as it was
// read (zero bytes and all), appended to a file with one write per read, so that what came in is on
// disk even if the program dies a moment later. The file's name is a pattern in which "YYYYMMDD"
// stands for the date: the log goes on in a new file when the day changes. The default pattern is
// "<driver name>-YYYYMMDD.log" in $XDG_STATE_HOME/vantrix/ (~/.local/state/vantrix/).
//
// Errors: a file that cannot be opened or a write that fails stops the log for good: Write returns
// false from then on, Error() says which file and why, and nothing else happens; the caller tells
// the user and goes on without the log.
//
// Threads: one thread per log (the window's).
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

class CRawLog {
public:
    using WallClock = std::chrono::system_clock;

    static constexpr const char* kDateMark = "YYYYMMDD";

    explicit CRawLog(std::string pattern);
    ~CRawLog();
    CRawLog(const CRawLog&) = delete;
    CRawLog& operator=(const CRawLog&) = delete;

    // Appends the bytes to the file of the day `now` falls on (made, with its folders, when missing).
    // False once the log has stopped.
    bool Write(const char* data, std::size_t size, WallClock::time_point now = WallClock::now());

    bool Stopped() const { return m_bStopped; }
    const std::string& Error() const { return m_strError; }
    // The file written last (empty before the first write).
    const std::string& CurrentPath() const { return m_strPath; }
    const std::string& Pattern() const { return m_strPattern; }

    // The pattern with each "YYYYMMDD" replaced by the local date of `day`.
    static std::string PathForDay(const std::string& pattern, WallClock::time_point day);
    // "$XDG_STATE_HOME/vantrix/<name>-YYYYMMDD.log"; a name is made safe for a file name first (a
    // slash becomes "_"; an empty name is "vantrix"). The name is given in UTF-8.
    static std::string DefaultPattern(const std::string& driverName);

private:
    bool OpenFor(WallClock::time_point now);
    void Stop(const std::string& why);

    std::string m_strPattern;
    std::string m_strPath;
    std::string m_strError;
    int m_fd = -1;
    bool m_bStopped = false;
    // The local day of the open file: [m_dayBegin, m_dayEnd).
    WallClock::time_point m_dayBegin;
    WallClock::time_point m_dayEnd;
};
