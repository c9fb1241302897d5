// Open failures and connect warnings of send and capture on standard error.
#include "cli/PortReport.h"

#include "comm/PortAdvice.h"
#include "comm/PortHolders.h"

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <limits.h>
#include <optional>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace cli {

namespace {

// The number N of a pseudo-terminal slave /dev/pts/N (Unix98 majors 136 to 143); none for other devices.
std::optional<unsigned> PtyIndex(const std::string& device)
{
    struct stat st { };
    if (::stat(device.c_str(), &st) != 0 || !S_ISCHR(st.st_mode))
        return std::nullopt;
    const unsigned major = ::major(st.st_rdev);
    if (major < 136 || major > 143)
        return std::nullopt;
    return (major - 136) * 256 + ::minor(st.st_rdev);
}

// Whether the process holds the master side of pseudo-terminal `index`: a ptmx descriptor whose fdinfo
// gives that tty-index. Such a process is the other end of the line (the simulator, a terminal
// emulator), not a second reader of it.
bool HoldsPtyMaster(int pid, unsigned index)
{
    const std::string processDir = ProcRoot() + "/" + std::to_string(pid);
    DIR* dir = ::opendir((processDir + "/fd").c_str());
    if (!dir)
        return false;
    bool found = false;
    while (dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        char target[PATH_MAX];
        const ssize_t n
            = ::readlink((processDir + "/fd/" + entry->d_name).c_str(), target, sizeof target - 1);
        if (n <= 0
            || std::string_view(target, static_cast<std::size_t>(n)).find("ptmx") == std::string_view::npos)
            continue;
        std::ifstream info(processDir + "/fdinfo/" + entry->d_name);
        for (std::string line; std::getline(info, line);)
            if (line.rfind("tty-index:", 0) == 0 && std::strtoul(line.c_str() + 10, nullptr, 10) == index)
                found = true;
        if (found)
            break;
    }
    ::closedir(dir);
    return found;
}

std::string DevicesPresent()
{
    const CStringArray devices = CComm::ListSerialDevices();
    if (devices.empty())
        return "No serial device is present; is the instrument's cable or adapter plugged in?";
    std::string text = "Serial devices present: ";
    for (std::size_t i = 0; i < devices.size(); ++i)
        text += (i ? ", " : "") + devices[i];
    return text + ".";
}

} // namespace

std::string PortFailureText(const CComm& comm, const CCommParameter& parameter, bool portOption)
{
    const std::string text = comm.LastErrorText();
    if (portOption || comm.LastError() != CommError::DeviceNotFound)
        return text;
    const std::string& connector = parameter.m_strConnector;
    if (connector.empty() || connector == "None")
        return "The driver selects no serial port: give --port DEVICE. " + DevicesPresent();
    return text + " Give --port DEVICE to open another device.";
}

void PrintConnectWarnings(const CComm& comm, const std::string& prefix, std::ostream& out)
{
    // On a pseudo-terminal the process at the master side holds the slave too (the simulator keeps it
    // open so that nothing it sends is lost before this side opens): that is no program that takes bytes
    // away, so the shared-port sentence is said again without it.
    const std::string& device = comm.GetDevicePath();
    std::string shared;
    std::string withoutMaster;
    if (const std::optional<unsigned> index = PtyIndex(device)) {
        std::vector<PortHolder> holders = FindPortHolders(device);
        shared = SharedPortText(device, holders);
        holders.erase(std::remove_if(holders.begin(), holders.end(),
                          [&](const PortHolder& h) { return HoldsPtyMaster(h.pid, *index); }),
            holders.end());
        withoutMaster = SharedPortText(device, holders);
    }
    for (const std::string& warning : comm.ConnectWarnings()) {
        const std::string& text = !shared.empty() && warning == shared ? withoutMaster : warning;
        if (!text.empty())
            out << prefix << "warning: " << text << "\n";
    }
}

} // namespace cli
