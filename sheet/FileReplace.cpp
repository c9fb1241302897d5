// Temporary file beside the target, then rename.
#include "sheet/FileReplace.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Creates an empty temporary file beside `path`: O_EXCL under a name of this process, with the mode of
// any new file (0666 less the umask); mkstemp would make it private to the owner.
bool MakeTemporary(const std::string& path, std::string& temporary, std::string& error)
{
    static std::atomic<unsigned> counter { 0 };
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = path + ".part-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        error = "Cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    ::close(fd);
    return true;
}

} // namespace

bool CanReplaceFile(const std::string& path, std::string& error)
{
    std::string temporary;
    if (!MakeTemporary(path, temporary, error))
        return false;
    std::remove(temporary.c_str());
    return true;
}

bool ReplaceFile(const std::string& path, const std::function<bool(const std::string& temporary)>& write,
    std::string& error)
{
    std::string temporary;
    if (!MakeTemporary(path, temporary, error))
        return false;
    if (!write(temporary)) {
        std::remove(temporary.c_str());
        return false;
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        error = "Cannot write " + path + ": " + std::strerror(errno);
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}
