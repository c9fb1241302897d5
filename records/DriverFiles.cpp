// Whole driver files: read into memory, records in their fixed order, written through a temporary file.
#include "records/DriverFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Driver files are a few hundred bytes; anything this large is not one, and reading it would let a
// hostile count of entries allocate without bound.
constexpr std::size_t kMaxDriverFileSize = 4 * 1024 * 1024;

DriverFileResult Failure(DriverFileStatus status, const std::string& path, const std::string& reason)
{
    return { status, "\"" + path + "\": " + reason };
}

template <class... Records> DriverFileResult ReadRecordsFromFile(const std::string& path, Records&... records)
{
    std::string bytes;
    DriverFileResult result = ReadFileBytes(path, bytes);
    if (!result)
        return result;
    CArchive ar = CArchive::ForLoading(bytes);
    (records.Serialize(ar), ...);
    if (ar.HasError())
        return Failure(DriverFileStatus::Damaged, path,
            "reading stopped at byte " + std::to_string(ar.ErrorOffset()) + ": " + ar.ErrorText());
    return {};
}

template <class... Records> DriverFileResult WriteRecordsToFile(const std::string& path, Records&... records)
{
    return WriteFileBytes(path, StoreRecords(records...));
}

bool WriteAll(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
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

DriverFileResult WriteFileBytes(const std::string& path, const std::string& bytes)
{
    // Write beside the real target (through a symbolic link, if the path is one), then rename it into
    // place: a failure at any point leaves the old driver whole.
    std::string target = path;
    if (char* resolved = ::realpath(path.c_str(), nullptr)) {
        target = resolved;
        std::free(resolved);
    }
    std::string temp = target + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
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
    const bool written = WriteAll(fd, bytes) && ::fsync(fd) == 0;
    const int writeError = errno;
    if (::close(fd) != 0 || !written) {
        ::unlink(temp.c_str());
        return Failure(DriverFileStatus::WriteFailed, path,
            std::string("writing failed: ") + std::strerror(written ? errno : writeError));
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        return Failure(
            DriverFileStatus::WriteFailed, path, std::string("cannot replace it: ") + std::strerror(error));
    }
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
    return WriteRecordsToFile(path, driver, comm, terminal, keys, script);
}

DriverFileResult ReadTerminalDriver(
    const std::string& path, CCommParameter& comm, CTerminalParameter& terminal, CFunctionKeysParameter& keys)
{
    return ReadRecordsFromFile(path, comm, terminal, keys);
}

DriverFileResult WriteTerminalDriver(
    const std::string& path, CCommParameter& comm, CTerminalParameter& terminal, CFunctionKeysParameter& keys)
{
    return WriteRecordsToFile(path, comm, terminal, keys);
}

DriverFileResult ReadPrinterDriver(const std::string& path, CDriverParameter& driver, CCommParameter& comm,
    CTerminalParameter& terminal, CScriptRecord& script)
{
    return ReadRecordsFromFile(path, driver, comm, terminal, script);
}
