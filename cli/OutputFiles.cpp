// Checks of the capture's output files before the capture starts.
#include "cli/OutputFiles.h"

#include "cli/CommandRegistry.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace cli {

namespace {

std::string FolderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The folder the file goes into must be there (and be a folder), and the name must not be one.
std::optional<OutputRefusal> CheckFolder(const std::string& path, const std::string& option)
{
    const std::string folder = FolderOf(path);
    struct stat st { };
    if (::stat(folder.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return OutputRefusal { kExitIoFailed,
                option + " " + path + ": the folder " + folder + " does not exist; make it first" };
        return OutputRefusal { kExitIoFailed,
            option + " " + path + ": " + folder + ": " + std::strerror(errno) };
    }
    if (!S_ISDIR(st.st_mode))
        return OutputRefusal { kExitIoFailed, option + " " + path + ": " + folder + " is not a folder" };
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return OutputRefusal { kExitIoFailed, option + " " + path + " is a folder; give a file name" };
    return std::nullopt;
}

} // namespace

std::optional<OutputRefusal> CheckWorksheetFile(
    const std::string& path, const std::string& option, bool appendable, ExistingFile existing)
{
    if (auto refusal = CheckFolder(path, option))
        return refusal;
    struct stat st { };
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    if (existing == ExistingFile::Overwrite || (existing == ExistingFile::Append && appendable))
        return std::nullopt;
    std::string message = option + " " + path + " exists already; give --overwrite to replace it";
    if (appendable)
        message += ", or --append to add the new rows to it";
    else if (existing == ExistingFile::Append)
        message += " (--append adds rows to a CSV file only)";
    return OutputRefusal { kExitUsage, message };
}

std::optional<OutputRefusal> CheckLogFile(const std::string& path, const std::string& option)
{
    return CheckFolder(path, option);
}

} // namespace cli
