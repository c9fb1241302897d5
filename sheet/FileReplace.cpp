// Temporary file beside the target, synced, then renamed; the ones of killed writers swept first.
#include "sheet/FileReplace.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string FolderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "PID-N": the tail of a temporary name.
bool IsPartTail(const std::string& tail)
{
    const auto dash = tail.find('-');
    if (dash == 0 || dash == std::string::npos || dash + 1 == tail.size())
        return false;
    for (std::size_t i = 0; i < tail.size(); ++i)
        if (i != dash && (tail[i] < '0' || tail[i] > '9'))
            return false;
    return true;
}

// Removes the temporary files of `name` in `folder` that no writer holds: a killed one's.
void SweepParts(const std::string& folder, const std::string& name)
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    const std::string prefix = name + ".part-";
    while (const dirent* entry = ::readdir(dir)) {
        const std::string candidate = entry->d_name;
        if (candidate.compare(0, prefix.size(), prefix) != 0 || !IsPartTail(candidate.substr(prefix.size())))
            continue;
        const std::string path = folder + "/" + candidate;
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat held { };
        struct stat named { };
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 && S_ISREG(held.st_mode)
            && ::lstat(path.c_str(), &named) == 0 && named.st_ino == held.st_ino
            && named.st_dev == held.st_dev)
            ::unlink(path.c_str());
        ::close(fd);
    }
    ::closedir(dir);
}

} // namespace

std::string CFileReplacement::Failure(int errnoValue) const
{
    return "Cannot write " + m_strTarget + ": " + std::strerror(errnoValue);
}

std::string CFileReplacement::Folder() const
{
    return FolderOf(m_strTarget);
}

bool CFileReplacement::Begin(const std::string& path, std::string& error)
{
    static std::atomic<unsigned> counter { 0 };
    Abandon();
    m_strTarget = path;
    SweepParts(Folder(), NameOf(path));
    for (int attempt = 0; attempt < 100; ++attempt) {
        m_strTemporary = path + ".part-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        // O_EXCL under a name of this process, with the mode of any new file (0666 less the umask);
        // mkstemp would make it private to the owner.
        const int fd = ::open(m_strTemporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            break;
        // A sweeping writer may have removed the file between its creation and the lock: then it is
        // made again under the next name.
        struct stat st { };
        if (::flock(fd, LOCK_EX) == 0 && ::fstat(fd, &st) == 0 && st.st_nlink > 0) {
            m_hLock = fd;
            return true;
        }
        ::close(fd);
    }
    error = Failure(errno);
    m_strTemporary.clear();
    return false;
}

bool CFileReplacement::StillThere(std::string& error) const
{
    struct stat held { };
    struct stat named { };
    if (m_hLock >= 0 && ::fstat(m_hLock, &held) == 0 && ::lstat(m_strTemporary.c_str(), &named) == 0
        && held.st_ino == named.st_ino && held.st_dev == named.st_dev)
        return true;
    error = Failure(ENOENT);
    return false;
}

bool CFileReplacement::Sync(std::string& error)
{
    // Some file systems (NFS, delayed allocation) report a full disk only here; one that cannot sync at
    // all (EINVAL) has nothing better to offer.
    if (m_hLock >= 0 && (::fsync(m_hLock) == 0 || errno == EINVAL))
        return true;
    error = Failure(m_hLock < 0 ? EBADF : errno);
    return false;
}

bool CFileReplacement::Commit(std::string& error)
{
    // The data on the disk before the name points at it: a crash after the rename finds the new file
    // whole, never an empty one.
    if (!Sync(error)) {
        Abandon();
        return false;
    }
    if (std::rename(m_strTemporary.c_str(), m_strTarget.c_str()) != 0) {
        error = Failure(errno);
        Abandon();
        return false;
    }
    // And the rename itself; a folder that cannot be synced (some file systems refuse) changes nothing.
    const int folder = ::open(Folder().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    ::close(m_hLock); // after the rename: the lock keeps a sweeping writer off it until then
    m_hLock = -1;
    m_strTemporary.clear();
    return true;
}

void CFileReplacement::Abandon()
{
    if (!m_strTemporary.empty())
        ::unlink(m_strTemporary.c_str());
    if (m_hLock >= 0)
        ::close(m_hLock); // after the unlink, for the same reason
    m_hLock = -1;
    m_strTemporary.clear();
}

bool ReplaceFile(const std::string& path, const std::function<bool(const std::string& temporary)>& write,
    std::string& error)
{
    CFileReplacement replacement;
    return replacement.Begin(path, error) && write(replacement.Temporary()) && replacement.Commit(error);
}
