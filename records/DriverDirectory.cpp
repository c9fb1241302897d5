// The one place that says where driver files live.
#include "records/DriverDirectory.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <pwd.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Decides which folder driver files live in and builds paths inside it. DriverDirectory gathers
// environment, override and program location into a DriverDirectorySources, and DriverDirectoryFor
// returns the first that applies, creating and seeding the data folder if it gets that far. The
// answer is not cached, so a new override counts from the next call. This mutex guards
// g_strOverride, the only state kept between calls.
std::mutex g_mutex;
std::string g_strOverride;

std::string ProgramDirectory()
{
    char buffer[PATH_MAX];
    // readlink writes no terminating zero, so the text is built from the returned length.
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return ".";
    std::string path(buffer, static_cast<std::size_t>(n));
    const auto slash = path.rfind('/');
    // "/opt/bin/prog" gives "/opt/bin"; a program directly in the root gives "/", where cutting at
    // the slash would leave an empty text.
    return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
}

std::string Environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string HomeDirectory()
{
    std::string home = Environment("HOME");
    // An empty HOME counts as unset, and the password database is asked instead. The entry points
    // into the local buffer, so the folder name is copied out before the block ends.
    if (home.empty()) {
        passwd entry {};
        passwd* found = nullptr;
        char buffer[4096];
        if (::getpwuid_r(::getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_dir)
            home = found->pw_dir;
    }
    return home;
}

// A file named *.tbb or *.drv (in any case, as Windows names them) that is not a folder.
bool HoldsDriver(const std::string& directory)
{
    std::error_code ec;
    // With the error code forms a missing or unreadable folder ends the loop and counts as holding
    // no driver, instead of throwing.
    for (fs::directory_iterator it(directory, ec), end; !ec && it != end; it.increment(ec)) {
        std::string ext = it->path().extension().string();
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
        std::error_code typeError;
        if ((ext == ".tbb" || ext == ".drv") && !it->is_directory(typeError))
            return true;
    }
    return false;
}

// Creates `directory` when it does not exist and copies every file of `seed` into it.
void CreateAndSeed(const fs::path& directory, const fs::path& seed)
{
    std::error_code ec;
    // create_directories is true only when it really made the folder, so only the call that
    // created it goes on to copy.
    if (fs::exists(directory, ec) || !fs::create_directories(directory, ec))
        return;
    for (fs::directory_iterator it(seed, ec), end; !ec && it != end; it.increment(ec)) {
        // Kept apart from ec, which steers the loop: a file that fails to copy does not stop the
        // ones after it.
        std::error_code copyError;
        if (it->is_regular_file(copyError))
            fs::copy_file(
                it->path(), directory / it->path().filename(), fs::copy_options::skip_existing, copyError);
    }
}

} // namespace

std::string DriverDirectoryFor(const DriverDirectorySources& sources)
{
    if (!sources.environment.empty())
        return sources.environment;
    if (!sources.profile.empty())
        return sources.profile;
    if (HoldsDriver(sources.programDirectory))
        return sources.programDirectory;

    fs::path dataHome = sources.dataHome;
    if (dataHome.empty() || dataHome.is_relative()) {
        if (sources.home.empty())
            return sources.programDirectory;
        dataHome = fs::path(sources.home) / ".local/share";
    }
    const fs::path directory = dataHome / "vantrix/drivers";
    CreateAndSeed(directory, fs::path(sources.programDirectory) / "../share/vantrix/drivers");
    return directory.string();
}

std::string DriverDirectory()
{
    DriverDirectorySources sources;
    sources.environment = Environment("VANTRIX_DRIVER_DIR");
    // Later sources are collected only while the earlier ones are empty, because
    // DriverDirectoryFor would return before looking at them.
    if (sources.environment.empty()) {
        {
            // The inner block releases the lock before the slower lookups below.
            std::lock_guard lock(g_mutex);
            sources.profile = g_strOverride;
        }
        if (sources.profile.empty()) {
            sources.programDirectory = ProgramDirectory();
            sources.dataHome = Environment("XDG_DATA_HOME");
            sources.home = HomeDirectory();
        }
    }
    return DriverDirectoryFor(sources);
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
