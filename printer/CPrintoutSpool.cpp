// The printout files of the serial-printer mode: made under a lock, written as the bytes come, synced,
// read back, removed, and found again after a run that ended without sending them.
#include "printer/CPrintoutSpool.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr const char* kPrefix = "printout-";
constexpr const char* kSuffix = ".prn";

std::string Errno(const std::string& what)
{
    return what + ": " + std::strerror(errno);
}

bool IsPrintoutName(const std::string& name)
{
    return name.size() > std::strlen(kPrefix) + std::strlen(kSuffix) && name.rfind(kPrefix, 0) == 0
        && name.compare(name.size() - std::strlen(kSuffix), std::string::npos, kSuffix) == 0;
}

// "printout-20250131-140307-123-4711-1.prn": sorted by name, the printouts of a folder are in the order
// they began.
std::string NewName()
{
    static std::atomic<unsigned> s_nCount { 0 };
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto ms
        = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local {};
    localtime_r(&seconds, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    char name[96];
    std::snprintf(name, sizeof name, "%s%s-%03d-%ld-%u%s", kPrefix, stamp, static_cast<int>(ms),
        static_cast<long>(::getpid()), ++s_nCount, kSuffix);
    return name;
}

// Writes from offset `at` on; returns how many bytes the file took, all of them unless it failed.
std::size_t WriteAt(int fd, const char* p, std::size_t n, std::uint64_t at)
{
    std::size_t done = 0;
    while (done < n) {
        const ssize_t written = ::pwrite(fd, p + done, n - done, static_cast<off_t>(at + done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            break;
        done += static_cast<std::size_t>(written);
    }
    return done;
}

bool ReadAt(int fd, std::string& bytes, std::uint64_t size)
{
    bytes.resize(size);
    std::uint64_t at = 0;
    while (at < size) {
        const ssize_t got = ::pread(fd, bytes.data() + at, size - at, static_cast<off_t>(at));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        at += static_cast<std::uint64_t>(got);
    }
    return true;
}

} // namespace

// ---- One printout ----------------------------------------------------------------------------------

CSpooledPrintout::CSpooledPrintout(int fd, std::string path, std::time_t time, std::uint64_t onDisk)
    : m_fd(fd)
    , m_strPath(std::move(path))
    , m_time(time)
    , m_nOnDisk(onDisk)
{
}

CSpooledPrintout::~CSpooledPrintout()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool CSpooledPrintout::Append(const void* pData, std::size_t nCount, std::string& error)
{
    const char* p = static_cast<const char*>(pData);
    std::size_t taken = 0;
    if (OnDisk()) {
        taken = WriteAt(m_fd, p, nCount, m_nOnDisk);
        m_nOnDisk += taken;
        if (taken < nCount)
            error = Errno("cannot write " + m_strPath);
    }
    // Once the file failed, the rest stays in memory until Finish tries the file again: the file keeps
    // a clean beginning of the printout in the meantime.
    m_strMemory.append(p + taken, nCount - taken);
    return OnDisk();
}

bool CSpooledPrintout::Finish(std::string& error)
{
    if (m_fd < 0) {
        error = "the printout is kept in memory only, as it could not be written to disk";
        return false;
    }
    if (!m_strMemory.empty()) {
        // A disk that was full may have room again.
        const std::size_t taken = WriteAt(m_fd, m_strMemory.data(), m_strMemory.size(), m_nOnDisk);
        m_nOnDisk += taken;
        m_strMemory.erase(0, taken);
        if (!m_strMemory.empty()) {
            error = Errno("cannot write " + m_strPath);
            return false;
        }
        m_strMemory.shrink_to_fit();
    }
    if (::fdatasync(m_fd) != 0) {
        error = Errno("cannot sync " + m_strPath);
        return false;
    }
    return true;
}

bool CSpooledPrintout::Read(std::string& bytes, std::string& error) const
{
    if (m_fd >= 0 && !ReadAt(m_fd, bytes, m_nOnDisk)) {
        error = Errno("cannot read " + m_strPath);
        return false;
    }
    if (m_fd < 0)
        bytes.clear();
    bytes += m_strMemory;
    return true;
}

void CSpooledPrintout::Remove()
{
    if (!m_strPath.empty())
        ::unlink(m_strPath.c_str());
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_strPath.clear();
    m_strMemory.clear();
    m_nOnDisk = 0;
}

// ---- The folder ------------------------------------------------------------------------------------

CPrintoutSpool::CPrintoutSpool(std::string folder)
    : m_strFolder(std::move(folder))
{
}

std::string CPrintoutSpool::DefaultFolder()
{
    std::string base;
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state == '/')
        base = state;
    else if (const char* home = std::getenv("HOME"); home && *home)
        base = std::string(home) + "/.local/state";
    else if (const passwd* user = ::getpwuid(::getuid()); user && user->pw_dir)
        base = std::string(user->pw_dir) + "/.local/state";
    else
        base = fs::temp_directory_path().string();
    return base + "/vantrix/v24print";
}

std::unique_ptr<CSpooledPrintout> CPrintoutSpool::Create(std::string& error)
{
    const std::time_t now = std::time(nullptr);
    auto inMemory = [&](const std::string& why) {
        error = why;
        return std::unique_ptr<CSpooledPrintout>(new CSpooledPrintout(-1, {}, now, 0));
    };
    std::error_code ec;
    fs::create_directories(m_strFolder, ec);
    if (ec)
        return inMemory("cannot make the folder " + m_strFolder + ": " + ec.message());
    // The file is made and locked under a name that ClaimLeftovers does not look at, and only then
    // given its own: no other program can take it for a leftover in between.
    const std::string name = NewName();
    const std::string hidden = m_strFolder + "/." + name;
    const int fd = ::open(hidden.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd < 0)
        return inMemory(Errno("cannot make " + hidden));
    const std::string path = m_strFolder + "/" + name;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::rename(hidden.c_str(), path.c_str()) != 0) {
        const std::string why = Errno("cannot make " + path);
        ::unlink(hidden.c_str());
        ::close(fd);
        return inMemory(why);
    }
    return std::unique_ptr<CSpooledPrintout>(new CSpooledPrintout(fd, path, now, 0));
}

std::vector<std::unique_ptr<CSpooledPrintout>> CPrintoutSpool::ClaimLeftovers()
{
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(m_strFolder, ec), end; !ec && it != end; it.increment(ec))
        if (IsPrintoutName(it->path().filename().string()))
            names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());

    std::vector<std::unique_ptr<CSpooledPrintout>> claimed;
    for (const std::string& name : names) {
        const std::string path = m_strFolder + "/" + name;
        const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW);
        if (fd < 0)
            continue;
        struct stat st { };
        // Held by a running program, or removed by one that had it locked a moment ago.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &st) != 0 || st.st_nlink == 0
            || !S_ISREG(st.st_mode)) {
            ::close(fd);
            continue;
        }
        if (st.st_size == 0) {
            ::unlink(path.c_str());
            ::close(fd);
            continue;
        }
        claimed.push_back(std::unique_ptr<CSpooledPrintout>(
            new CSpooledPrintout(fd, path, st.st_mtime, static_cast<std::uint64_t>(st.st_size))));
    }
    return claimed;
}
