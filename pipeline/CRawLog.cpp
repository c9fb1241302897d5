// The raw log's daily files: opened for appending, written with write(), closed at the change of day.
#include "pipeline/CRawLog.h"

#include "records/WriteAll.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace {

// Midnight of the local day. tm_isdst is -1 so that mktime works out whether summer time holds at
// midnight, which may differ from the moment `at`.
std::tm LocalDay(CRawLog::WallClock::time_point at)
{
    const std::time_t t = CRawLog::WallClock::to_time_t(at);
    std::tm local {};
    localtime_r(&t, &local);
    local.tm_hour = 0;
    local.tm_min = 0;
    local.tm_sec = 0;
    local.tm_isdst = -1;
    return local;
}

} // namespace

CRawLog::CRawLog(std::string pattern)
    : m_strPattern(std::move(pattern))
{
}

CRawLog::~CRawLog()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

std::string CRawLog::PathForDay(const std::string& pattern, WallClock::time_point day)
{
    std::tm local = LocalDay(day);
    char date[16];
    std::strftime(date, sizeof date, "%Y%m%d", &local);
    std::string path = pattern;
    const std::string mark = kDateMark;
    // The search goes on 8 characters later, past the digits just put in, so every mark in the
    // pattern is replaced, in folder names too.
    for (std::size_t at = path.find(mark); at != std::string::npos; at = path.find(mark, at + 8))
        path.replace(at, mark.size(), date);
    return path;
}

std::string CRawLog::DefaultPattern(const std::string& driverName)
{
    namespace fs = std::filesystem;
    fs::path base;
    // A relative XDG_STATE_HOME is passed over, since it would tie the log's place to the working
    // directory.
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state == '/')
        base = state;
    else if (const char* home = std::getenv("HOME"); home && *home)
        base = fs::path(home) / ".local" / "state";
    else
        base = fs::temp_directory_path();
    std::string name = driverName.empty() ? std::string("vantrix") : driverName;
    for (char& c : name)
        if (c == '/' || c == '\0')
            c = '_';
    if (name == "." || name == "..")
        name = "vantrix";
    return (base / "vantrix" / (name + "-" + kDateMark + ".log")).string();
}

bool CRawLog::OpenFor(WallClock::time_point now)
{
    if (m_fd >= 0) {
        // A clock set back before m_dayBegin changes the file too, not only the passing of
        // midnight.
        if (now >= m_dayBegin && now < m_dayEnd)
            return true;
        ::close(m_fd);
        m_fd = -1;
    }
    std::tm day = LocalDay(now);
    m_dayBegin = WallClock::from_time_t(std::mktime(&day));
    // Taken afresh because mktime rewrites its argument. Raising tm_mday instead of adding 24
    // hours keeps days of 23 or 25 hours right, and mktime carries 32 January into 1 February.
    day = LocalDay(now);
    day.tm_mday += 1;
    m_dayEnd = WallClock::from_time_t(std::mktime(&day));
    m_strPath = PathForDay(m_strPattern, now);
    // The result in ec is not looked at: if the folders cannot be made, the open below fails and
    // its error is reported.
    std::error_code ec;
    const std::filesystem::path parent = std::filesystem::path(m_strPath).parent_path();
    if (!parent.empty())
        std::filesystem::create_directories(parent, ec);
    m_fd = ::open(m_strPath.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
    if (m_fd < 0) {
        Stop("cannot open " + m_strPath + ": " + std::strerror(errno));
        return false;
    }
    return true;
}

bool CRawLog::Write(const char* data, std::size_t size, WallClock::time_point now)
{
    if (m_bStopped)
        return false;
    if (!OpenFor(now))
        return false;
    if (!WriteAll(m_fd, data, size)) {
        Stop("writing " + m_strPath + " failed: " + std::strerror(errno));
        return false;
    }
    return true;
}

void CRawLog::Stop(const std::string& why)
{
    m_bStopped = true;
    m_strError = why;
    if (m_fd >= 0) {
        ::close(m_fd);
        // At -1 the destructor does not close the descriptor a second time. m_bStopped then keeps
        // Write from reaching OpenFor, which would open the file again.
        m_fd = -1;
    }
}
