// The one place that says where driver files live.
#include "records/DriverDirectory.h"

#include <climits>
#include <cstdlib>
#include <mutex>
#include <unistd.h>

namespace {

std::mutex g_mutex;
std::string g_strOverride;

std::string ProgramDirectory()
{
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return ".";
    std::string path(buffer, static_cast<std::size_t>(n));
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
}

} // namespace

std::string DriverDirectory()
{
    if (const char* env = std::getenv("VANTRIX_DRIVER_DIR"); env && *env)
        return env;
    {
        std::lock_guard lock(g_mutex);
        if (!g_strOverride.empty())
            return g_strOverride;
    }
    return ProgramDirectory();
}

void SetDriverDirectoryOverride(const std::string& directory)
{
    std::lock_guard lock(g_mutex);
    g_strOverride = directory;
}

std::string DriverPath(const std::string& name)
{
    std::string directory = DriverDirectory();
    if (directory.empty() || directory.back() != '/')
        directory.push_back('/');
    return directory + name;
}
