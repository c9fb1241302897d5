// Other holders of a serial device, found through the descriptor links of /proc.
#include "comm/PortHolders.h"

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Walks the numeric directories of the proc root and the descriptor links of each process, looking
// for a character device with the same device number as the given path. Comparing numbers instead
// of paths also finds a holder that opened the device through a link. The same walk serves the
// lookup of a process by name. Processes that cannot be read are passed over, so an empty result
// does not prove that nobody holds the port.
bool IsPid(const char* name)
{
    if (!*name)
        return false;
    for (const char* p = name; *p; ++p)
        if (*p < '0' || *p > '9')
            return false;
    return true;
}

std::string ProcessName(const std::string& processDir)
{
    std::ifstream in(processDir + "/comm");
    std::string name;
    std::getline(in, name);
    return name.empty() ? std::string("an unnamed process") : name;
}

// Whether one of the descriptors in fdDir leads to the character device `rdev`.
bool HoldsDevice(const std::string& fdDir, dev_t rdev)
{
    DIR* dir = ::opendir(fdDir.c_str());
    if (!dir)
        return false;
    bool found = false;
    while (dirent* entry = ::readdir(dir)) {
        // Descriptor entries are plain numbers like pids, so this check also drops "." and "..".
        if (!IsPid(entry->d_name))
            continue;
        std::string link = fdDir + "/" + entry->d_name;
        // Sockets, pipes and anonymous inodes read back as "socket:[123]" and the like; only a path can
        // be the device, and skipping the rest spares a stat of each.
        char target[PATH_MAX];
        // readlink adds no terminating zero; that is enough here because only the first character
        // is looked at.
        ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
        if (n <= 0 || target[0] != '/')
            continue;
        struct stat st { };
        if (::stat(link.c_str(), &st) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == rdev) {
            found = true;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

template <typename Visit> void ForEachProcess(Visit visit)
{
    std::string root = ProcRoot();
    DIR* dir = ::opendir(root.c_str());
    if (!dir)
        return;
    while (dirent* entry = ::readdir(dir))
        if (IsPid(entry->d_name))
            visit(std::atoi(entry->d_name), root + "/" + entry->d_name);
    ::closedir(dir);
}

} // namespace

std::string ProcRoot()
{
    const char* value = std::getenv("VANTRIX_PROC_ROOT");
    return value && *value ? value : "/proc";
}

std::vector<PortHolder> FindPortHolders(const std::string& devicePath)
{
    std::vector<PortHolder> holders;
    struct stat device { };
    if (::stat(devicePath.c_str(), &device) != 0 || !S_ISCHR(device.st_mode))
        return holders;
    int self = static_cast<int>(::getpid());
    ForEachProcess([&](int pid, const std::string& processDir) {
        // This process is skipped because its own open descriptor would otherwise be reported as a
        // foreign holder after a successful open.
        if (pid != self && HoldsDevice(processDir + "/fd", device.st_rdev))
            holders.push_back({ pid, ProcessName(processDir) });
    });
    std::sort(holders.begin(), holders.end(),
        [](const PortHolder& a, const PortHolder& b) { return a.pid < b.pid; });
    return holders;
}

std::string DescribeHolders(const std::vector<PortHolder>& holders)
{
    std::string text;
    for (std::size_t i = 0; i < holders.size(); ++i) {
        // Three holders read as "a (pid 1), b (pid 2) and c (pid 3)".
        if (i > 0)
            text += i + 1 == holders.size() ? " and " : ", ";
        text += holders[i].name + " (pid " + std::to_string(holders[i].pid) + ")";
    }
    return text;
}

bool IsProcessRunning(const std::string& name)
{
    bool running = false;
    ForEachProcess([&](int, const std::string& processDir) {
        // The walk cannot be stopped early, so this test keeps a later process from overwriting a
        // match.
        if (!running) {
            std::ifstream in(processDir + "/comm");
            std::string comm;
            // The kernel cuts comm to 15 characters, so a longer name would never match.
            running = std::getline(in, comm) && comm == name;
        }
    });
    return running;
}
