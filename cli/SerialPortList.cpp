// The serial devices with their links, USB identity, driver, holders and access.
#include "cli/SerialPortList.h"

#include "comm/CComm.h"
#include "comm/DeviceIdentity.h"
#include "comm/FtdiDevices.h"
#include "comm/PortAdvice.h"

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

namespace cli {

namespace {

// Where a link in /dev/serial/... leads, one step and lexically: "../../ttyUSB0" beside it gives
// <dev>/ttyUSB0 (in a fake tree too, whose nodes lead on to ptys).
std::string LinkTarget(const fs::path& link)
{
    std::error_code ec;
    const fs::path target = fs::read_symlink(link, ec);
    if (ec)
        return {};
    return (target.is_absolute() ? target : (link.parent_path() / target)).lexically_normal().string();
}

// Every link of /dev/serial/<kind>, by the device it leads to.
std::vector<std::pair<std::string, std::string>> Links(const std::string& kind)
{
    std::vector<std::pair<std::string, std::string>> links;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(fs::path(DeviceRoot()) / "serial" / kind, ec))
        if (const std::string target = LinkTarget(entry.path()); !target.empty())
            links.emplace_back(target, entry.path().string());
    std::sort(links.begin(), links.end());
    return links;
}

// The driver of the tty's device. Since Linux 6.5 a UART's device is a port of the serial core
// ("serial-base" bus, drivers "port" and "ctrl"); the driver that serves the hardware is above it.
std::string KernelDriver(const std::string& ttyName)
{
    if (ttyName.empty())
        return {};
    std::error_code ec;
    fs::path device = fs::canonical(fs::path(SysfsRoot()) / "class" / "tty" / ttyName / "device", ec);
    for (int up = 0; !ec && up < 4; ++up, device = device.parent_path()) {
        const fs::path driver = fs::read_symlink(device / "driver", ec);
        if (ec)
            return {};
        if (driver.string().find("/serial-base/") == std::string::npos)
            return driver.filename().string();
    }
    return {};
}

bool MayOpen(const std::string& path)
{
    return ::faccessat(AT_FDCWD, path.c_str(), R_OK | W_OK, AT_EACCESS) == 0;
}

SerialPortInfo Describe(const std::string& path, const std::vector<std::pair<std::string, std::string>>& byId,
    const std::vector<std::pair<std::string, std::string>>& byPath)
{
    SerialPortInfo port;
    port.path = path;
    for (const auto& [target, link] : byId)
        if (target == path)
            port.byId.push_back(link);
    for (const auto& [target, link] : byPath)
        if (target == path)
            port.byPath.push_back(link);
    const std::string tty = TtyNameOf(path);
    if (const auto usb = UsbIdentityOfTty(tty)) {
        port.usb = true;
        port.vendor = usb->vendor;
        port.product = usb->product;
        port.serial = usb->serial;
        port.usbInterface = usb->interface;
    }
    port.driver = KernelDriver(tty);
    port.holders = FindPortHolders(path);
    port.mayOpen = MayOpen(path);
    if (!port.mayOpen) {
        // The advice without its "Cannot open <path>: ", which the listing says by its place.
        port.access = PermissionAdvice(path, DeviceAccessOf(path));
        const std::string opening = "Cannot open " + path + ": ";
        if (port.access.rfind(opening, 0) == 0)
            port.access = "you may not open it: " + port.access.substr(opening.size());
    }
    return port;
}

} // namespace

std::vector<SerialPortInfo> ListSerialPorts()
{
    const auto byId = Links("by-id");
    const auto byPath = Links("by-path");
    // The page's list: its by-id links stand for their devices, which are listed once each.
    std::vector<std::string> paths;
    const std::string linkFolder = (fs::path(DeviceRoot()) / "serial" / "by-id").string() + "/";
    for (const std::string& device : CComm::ListSerialDevices()) {
        std::string path = device;
        if (device.rfind(linkFolder, 0) == 0)
            path = LinkTarget(device);
        if (!path.empty() && std::find(paths.begin(), paths.end(), path) == paths.end())
            paths.push_back(path);
    }
    std::vector<SerialPortInfo> ports;
    for (const std::string& path : paths)
        ports.push_back(Describe(path, byId, byPath));
    // Ordered as the page orders the devices themselves: ttyUSB, ttyACM, ttyS, then the others.
    const auto rank = [&](const SerialPortInfo& port) {
        const std::string name = fs::path(port.path).filename().string();
        for (int k = 0; const char* kind : { "ttyUSB", "ttyACM", "ttyS" }) {
            if (name.rfind(kind, 0) == 0)
                return k;
            ++k;
        }
        return 3;
    };
    std::stable_sort(ports.begin(), ports.end(),
        [&](const SerialPortInfo& a, const SerialPortInfo& b) { return rank(a) < rank(b); });
    return ports;
}

std::string SerialPortsText(const std::vector<SerialPortInfo>& ports)
{
    if (ports.empty())
        return "no serial devices found\n";
    std::string text;
    for (const SerialPortInfo& port : ports) {
        text += (text.empty() ? "" : "\n") + port.path + "\n";
        for (const std::string& link : port.byId)
            text += "  by-id:    " + link + "\n";
        for (const std::string& link : port.byPath)
            text += "  by-path:  " + link + "\n";
        if (port.usb)
            text += "  USB:      vendor " + port.vendor + ", product " + port.product + ", serial "
                + (port.serial.empty() ? std::string("none") : port.serial) + ", interface "
                + std::to_string(port.usbInterface) + "\n";
        if (!port.driver.empty())
            text += "  driver:   " + port.driver + "\n";
        text += "  held by:  "
            + (port.holders.empty() ? std::string("no other program") : DescribeHolders(port.holders)) + "\n";
        text += "  access:   " + (port.mayOpen ? std::string("you may open it") : port.access) + "\n";
    }
    return text;
}

nlohmann::ordered_json SerialPortsJson(const std::vector<SerialPortInfo>& ports)
{
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const SerialPortInfo& port : ports) {
        nlohmann::ordered_json entry;
        entry["path"] = port.path;
        entry["byId"] = port.byId;
        entry["byPath"] = port.byPath;
        if (port.usb)
            entry["usb"] = { { "vendor", port.vendor }, { "product", port.product },
                { "serial", port.serial }, { "interface", port.usbInterface } };
        else
            entry["usb"] = nullptr;
        entry["driver"] = port.driver;
        nlohmann::ordered_json holders = nlohmann::ordered_json::array();
        for (const PortHolder& holder : port.holders)
            holders.push_back({ { "name", holder.name }, { "pid", holder.pid } });
        entry["holders"] = std::move(holders);
        entry["mayOpen"] = port.mayOpen;
        if (!port.mayOpen)
            entry["access"] = port.access;
        list.push_back(std::move(entry));
    }
    return list;
}

} // namespace cli
