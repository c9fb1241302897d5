// Where the broker password may come from.
#include "publish/BrokerPassword.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// A variable that is set but empty gives an empty string, not nullopt, so the caller can tell it
// from one that is unset.
std::optional<std::string> PasswordFromEnvironment()
{
    if (const char* value = std::getenv(kPasswordVariable))
        return std::string(value);
    return std::nullopt;
}

// `password` is assigned only on success; each refusal closes the descriptor if one was opened,
// sets `error` and leaves `password` as it was.
bool ReadPasswordFile(const std::string& path, std::string& password, std::string& error)
{
    // The checks are made on the descriptor that is read, so the file cannot be swapped in between.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        error = "cannot open the password file " + path + ": " + std::strerror(errno);
        return false;
    }
    struct stat st { };
    const bool statted = ::fstat(fd, &st) == 0;
    if (!statted || !S_ISREG(st.st_mode)) {
        ::close(fd);
        error = "the password file " + path + " is not a regular file";
        return false;
    }
    if (st.st_uid != ::geteuid()) {
        ::close(fd);
        error = "the password file " + path
            + " belongs to another user; it must be your own file that "
              "only you can read";
        return false;
    }
    // One bit for group or others is enough to refuse: 0600 and 0400 pass, 0640 and 0601 do not.
    if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        ::close(fd);
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        error = "the password file " + path + " can be read or changed by others (mode " + mode
            + "); make it private with: chmod 600 " + path;
        return false;
    }
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            // The message is built before close(), which may overwrite errno.
            error = "cannot read the password file " + path + ": " + std::strerror(errno);
            ::close(fd);
            return false;
        }
        // The size is tested before appending, so `text` stays within 65,536 + 4,096 bytes however
        // long the file is.
        if (n == 0 || text.size() > (1u << 16))
            break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    // "secret\r\nnote" gives "secret". Without a line end, `end` is npos and substr takes the
    // whole text; an empty first line gives an empty password and still true.
    const std::size_t end = text.find_first_of("\r\n");
    password = text.substr(0, end);
    return true;
}
