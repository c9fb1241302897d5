// The "^$F" and "^$E" files of a command string, opened once to see that they open.
#include "cli/CommandFiles.h"

#include "comm/CFileSender.h"
#include "comm/CParseCommand.h"
#include "records/DriverDirectory.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace cli {

namespace {

std::string CheckFileToSend(const std::string& path)
{
    const FileToSend file = OpenFileToSend(path);
    if (file.fd >= 0)
        ::close(file.fd);
    return file.error;
}

std::string CheckCommandFile(const std::string& name)
{
    const std::string path = DriverPath(name);
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return "Cannot open the command file " + path + ": " + std::strerror(errno);
    ::close(fd);
    return {};
}

} // namespace

std::string CheckCommandFiles(const CString& text)
{
    CString command = text;
    for (;;) {
        const char* mark = CParseCommand::NextMark(command);
        CString before, argument, rest;
        if (!mark || CParseCommand::Parse(mark, command, before, argument, rest) < 0)
            return {};
        // What follows a file goes out as it stands, without special commands; after an empty file name
        // the command goes on.
        if (mark == kMarkFile && !argument.empty())
            return CheckFileToSend(argument);
        if (mark == kMarkCommandFile)
            if (std::string error = CheckCommandFile(argument); !error.empty())
                return error;
    }
}

} // namespace cli
