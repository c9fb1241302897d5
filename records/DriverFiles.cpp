// Whole driver files: read into memory, records in their fixed order, written through a temporary file.
#include "records/DriverFiles.h"

#include "records/WriteAll.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Driver files are a few hundred bytes; anything this large is not one, and reading it would let a
// hostile count of entries allocate without bound.
constexpr std::size_t kMaxDriverFileSize = 4 * 1024 * 1024;

DriverFileResult Failure(DriverFileStatus status, const std::string& path, const std::string& reason)
{
    return { status, "\"" + path + "\": " + reason, reason };
}

template <class... Records> DriverFileResult ReadRecordsFromFile(const std::string& path, Records&... records)
{
    std::string bytes;
    DriverFileResult result = ReadFileBytes(path, bytes);
    if (!result)
        return result;
    CArchive ar = CArchive::ForLoading(bytes);
    driver_files::LoadFrom(ar, bytes, records...);
    if (ar.HasError()) {
        DriverFileResult damaged = Failure(DriverFileStatus::Damaged, path,
            "reading stopped at byte " + std::to_string(ar.ErrorOffset()) + ": " + ar.ErrorText());
        damaged.reason
            = "archive error at byte " + std::to_string(ar.ErrorOffset()) + " (" + ar.ErrorText() + ")";
        damaged.errorOffset = ar.ErrorOffset();
        return damaged;
    }
    return {};
}

// Removes temporary files of `prefix` that no writer holds (those left by a killed write). A writer holds
// a lock on its temporary file from creating it until it has been renamed or removed.
void RemoveStaleTemporaryFiles(const std::string& dir, const std::string& prefix)
{
    DIR* d = ::opendir(dir.c_str());
    if (!d)
        return;
    while (const dirent* entry = ::readdir(d)) {
        const std::string name = entry->d_name;
        if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        const std::string stale = dir + name;
        const int fd = ::open(stale.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat held { };
        struct stat named { };
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 && S_ISREG(held.st_mode)
            && ::lstat(stale.c_str(), &named) == 0 && named.st_ino == held.st_ino
            && named.st_dev == held.st_dev)
            ::unlink(stale.c_str());
        ::close(fd);
    }
    ::closedir(d);
}

// Creates and locks a new temporary file named `prefix` and six random characters. A file that a
// sweeping writer removed between its creation and the lock is made again.
int CreateTemporaryFile(const std::string& prefix, std::string& name)
{
    for (int attempt = 0; attempt < 8; ++attempt) {
        name = prefix + "XXXXXX";
        const int fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0)
            return -1;
        struct stat st { };
        if (::flock(fd, LOCK_EX) == 0 && ::fstat(fd, &st) == 0 && st.st_nlink > 0)
            return fd;
        ::close(fd);
    }
    errno = EEXIST;
    return -1;
}

} // namespace

DriverFileResult ReadFileBytes(const std::string& path, std::string& bytes)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return Failure(DriverFileStatus::CannotOpen, path, std::strerror(errno));
    struct stat st { };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return Failure(DriverFileStatus::CannotOpen, path, "not a regular file");
    }
    if (static_cast<std::size_t>(st.st_size) > kMaxDriverFileSize) {
        ::close(fd);
        return Failure(DriverFileStatus::Damaged, path,
            "is " + std::to_string(st.st_size) + " bytes long, larger than any driver file; not read");
    }
    std::string data;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            return Failure(DriverFileStatus::CannotOpen, path, std::strerror(error));
        }
        if (n == 0)
            break;
        data.append(buffer, static_cast<std::size_t>(n));
        if (data.size() > kMaxDriverFileSize) {
            ::close(fd);
            return Failure(DriverFileStatus::Damaged, path, "is larger than any driver file; not read");
        }
    }
    ::close(fd);
    bytes = std::move(data);
    return {};
}

DriverFileResult WriteFileBytes(const std::string& path, const std::string& bytes, const ReadBackCheck& check)
{
    // Write beside the real target (through a symbolic link, if the path is one), read it back, then
    // rename it into place: a failure at any point leaves the old driver whole.
    std::string target = path;
    if (char* resolved = ::realpath(path.c_str(), nullptr)) {
        target = resolved;
        std::free(resolved);
    }
    const auto slash = target.rfind('/');
    const std::string dir = slash == std::string::npos ? "./" : target.substr(0, slash + 1);
    const std::string prefix
        = "." + (slash == std::string::npos ? target : target.substr(slash + 1)) + ".tmp-";
    RemoveStaleTemporaryFiles(dir, prefix);
    std::string temp;
    const int fd = CreateTemporaryFile(dir + prefix, temp);
    if (fd < 0)
        return Failure(DriverFileStatus::WriteFailed, path,
            std::string("cannot create a file beside it: ") + std::strerror(errno));
    struct stat st { };
    const mode_t mode = ::stat(target.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0666 & ~[] {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        return mask;
    }();
    ::fchmod(fd, mode);
    auto fail = [&](DriverFileStatus status, const std::string& reason) {
        ::unlink(temp.c_str());
        ::close(fd); // after the unlink: the lock keeps a sweeping writer off it until then
        return Failure(status, path, reason);
    };
    if (!WriteAll(fd, bytes.data(), bytes.size()) || ::fsync(fd) != 0)
        return fail(DriverFileStatus::WriteFailed, std::string("writing failed: ") + std::strerror(errno));
    std::string readBack;
    const DriverFileResult read = ReadFileBytes(temp, readBack);
    if (read.status == DriverFileStatus::Damaged) // too large for any reader
        return fail(DriverFileStatus::Unreadable,
            "not written: the driver would be " + std::to_string(bytes.size())
                + " bytes long, larger than any driver file");
    if (!read || readBack != bytes)
        return fail(DriverFileStatus::WriteFailed, "writing failed: the file did not read back as written");
    if (check) {
        const std::string unfit = check(readBack);
        if (!unfit.empty())
            return fail(
                DriverFileStatus::Unreadable, "not written: the driver would not read back: " + unfit);
    }
    if (::rename(temp.c_str(), target.c_str()) != 0)
        return fail(DriverFileStatus::WriteFailed, std::string("cannot replace it: ") + std::strerror(errno));
    ::close(fd);
    return {};
}

DriverFileResult ReadInstrumentDriver(const std::string& path, CDriverParameter& driver, CCommParameter& comm,
    CTerminalParameter& terminal, CFunctionKeysParameter& keys, CScriptRecord& script)
{
    return ReadRecordsFromFile(path, driver, comm, terminal, keys, script);
}

DriverFileResult WriteInstrumentDriver(const std::string& path, CDriverParameter& driver,
    CCommParameter& comm, CTerminalParameter& terminal, CFunctionKeysParameter& keys, CScriptRecord& script)
{
    return WriteRecords(path, driver, comm, terminal, keys, script);
}

DriverFileResult ReadTerminalDriver(
    const std::string& path, CCommParameter& comm, CTerminalParameter& terminal, CFunctionKeysParameter& keys)
{
    return ReadRecordsFromFile(path, comm, terminal, keys);
}

DriverFileResult WriteTerminalDriver(
    const std::string& path, CCommParameter& comm, CTerminalParameter& terminal, CFunctionKeysParameter& keys)
{
    return WriteRecords(path, comm, terminal, keys);
}

DriverFileResult ReadPrinterDriver(const std::string& path, CDriverParameter& driver, CCommParameter& comm,
    CTerminalParameter& terminal, CScriptRecord& script)
{
    return ReadRecordsFromFile(path, driver, comm, terminal, script);
}
