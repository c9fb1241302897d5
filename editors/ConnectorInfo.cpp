// Connector facts for the Communication page: the identity of listed devices from sysfs and /dev, and
// the tty check of a typed path through /proc/tty/drivers.
#include "editors/ConnectorInfo.h"

#include "comm/CComm.h"
#include "comm/DeviceIdentity.h"
#include "comm/FtdiDevices.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace fs = std::filesystem;

namespace {

// Compares the directory part as text and does not look at the disk. With /dev as the device root,
// "/dev/serial/../serial/by-id/x" matches as well, since both sides are normalised.
bool IsByIdLink(const CString& path)
{
    return fs::path(path).parent_path().lexically_normal()
        == (fs::path(DeviceRoot()) / "serial" / "by-id").lexically_normal();
}

// Whether the character device `rdev` belongs to a tty driver, by the major and minor ranges that
// /proc/tty/drivers lists ("pty_slave /dev/pts 136 0-1048575 pty:slave"). Without the table every
// character device passes.
bool IsTtyDevice(dev_t rdev)
{
    std::ifstream drivers("/proc/tty/drivers");
    if (!drivers)
        return true;
    const unsigned major = ::major(rdev);
    const unsigned minor = ::minor(rdev);
    std::string line;
    while (std::getline(drivers, line)) {
        std::istringstream fields(line);
        std::string name, prefix, range;
        unsigned driverMajor = 0;
        // A line that does not parse or has another major is passed over. Several drivers can
        // share a major, so a range that misses does not end the search either.
        if (!(fields >> name >> prefix >> driverMajor >> range) || driverMajor != major)
            continue;
        unsigned first = 0;
        unsigned last = 0;
        // The range is "first-last" or a single number: "0-1048575" takes minor 3, while "64" has
        // no dash and gives first and last 64.
        const auto dash = range.find('-');
        try {
            first = static_cast<unsigned>(std::stoul(range.substr(0, dash)));
            last = dash == std::string::npos ? first
                                             : static_cast<unsigned>(std::stoul(range.substr(dash + 1)));
        } catch (const std::exception&) {
            continue;
        }
        if (minor >= first && minor <= last)
            return true;
    }
    return false;
}

} // namespace

CString NormalisedConnector(const CString& connector)
{
    // The length test comes first, so the indexing below stays in range and at least one digit is
    // required: "COM1:" loses its colon, "COM:" is returned unchanged. Case is ignored in the test
    // and kept in the result.
    const bool comColon = connector.size() > 4 && connector.back() == ':'
        && std::toupper(static_cast<unsigned char>(connector[0])) == 'C'
        && std::toupper(static_cast<unsigned char>(connector[1])) == 'O'
        && std::toupper(static_cast<unsigned char>(connector[2])) == 'M'
        && std::all_of(connector.begin() + 3, connector.end() - 1,
            [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
    return comColon ? connector.substr(0, connector.size() - 1) : connector;
}

// Gives the name that the path itself does not show: the tty for a by-id link, the by-id name for
// any other path. Unknown parts are left out with their labels, for example "ttyUSB0, vendor 1234,
// serial A1".
CString DeviceIdentityText(const CString& path)
{
    if (path.empty() || path.front() != '/')
        return {};
    const DeviceIdentity id = IdentifyDevice(path);
    CStringArray parts;
    if (IsByIdLink(path)) {
        if (!id.ttyName.empty())
            parts.push_back(id.ttyName);
    } else if (!id.byIdPath.empty()) {
        parts.push_back(fs::path(id.byIdPath).filename().string());
    }
    if (const auto usb = UsbIdentityOfTty(id.ttyName)) {
        if (!usb->vendor.empty())
            parts.push_back("vendor " + usb->vendor);
        if (!usb->product.empty())
            parts.push_back("product " + usb->product);
        if (!usb->serial.empty())
            parts.push_back("serial " + usb->serial);
    }
    CString text;
    for (const CString& part : parts)
        text += (text.empty() ? "" : ", ") + part;
    return text;
}

CString ConnectorProblem(const CString& connector)
{
    if (connector.empty() || connector == "None")
        return {};
    if (connector.front() == '/') {
        struct stat st { };
        // stat follows links, so a by-id link is judged by the device it leads to, and a link
        // whose target is gone counts as not existing.
        if (::stat(connector.c_str(), &st) != 0) {
            if (errno == ENOENT || errno == ENOTDIR)
                return connector + " does not exist now.";
            return connector + " cannot be looked at: " + std::strerror(errno) + ".";
        }
        // The file type is tested first because st_rdev has a meaning only for device files.
        // /dev/null is a character device too, but its major belongs to no tty driver, so the
        // table turns it down.
        if (!S_ISCHR(st.st_mode) || !IsTtyDevice(st.st_rdev))
            return connector + " is not a serial port (a tty).";
        return {};
    }
    // Only names without a leading slash get here; either lookup is enough to accept one.
    if (CComm::SelectsFtdi(connector) || !CComm::DevicePathFor(connector, {}).empty())
        return {};
    return "\"" + connector
        + "\" names no serial port: type a device path such as /dev/ttyUSB0, a name "
          "COM1 to COM255, or the serial number of a converter.";
}
