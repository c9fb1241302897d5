// sysfs lookup of USB serial converters by serial number.
#include "comm/FtdiDevices.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <tuple>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string EnvOr(const char* name, const char* fallback)
{
    const char* value = std::getenv(name);
    return value && *value ? value : fallback;
}

std::optional<std::string> ReadAttribute(const fs::path& file)
{
    std::ifstream in(file);
    if (!in)
        return std::nullopt;
    std::string value;
    std::getline(in, value);
    while (!value.empty() && (value.back() == '\n' || value.back() == '\r' || value.back() == ' '))
        value.pop_back();
    return value;
}

struct UsbTty {
    std::string name; // ttyUSB0
    UsbTtyIdentity id;
};

// The interface number of the directory right below the USB device ("1-2:1.1"): its
// bInterfaceNumber attribute, or the number after the last dot of its name.
int InterfaceNumber(const fs::path& interfaceDir)
{
    if (auto text = ReadAttribute(interfaceDir / "bInterfaceNumber"))
        return static_cast<int>(std::strtol(text->c_str(), nullptr, 16));
    std::string name = interfaceDir.filename().string();
    std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? 0 : std::atoi(name.c_str() + dot + 1);
}

// The USB device above the tty of sysfs entry classEntry (class/tty/<name>), with the interface that
// carries the tty; nothing for a tty without a USB parent.
std::optional<UsbTtyIdentity> UsbParentOf(const fs::path& root, const fs::path& classEntry)
{
    std::error_code ec;
    fs::path dir = fs::canonical(classEntry, ec);
    if (ec)
        return std::nullopt;
    // Virtual consoles and ptys sit under devices/virtual and never have a USB parent.
    if (dir.string().find("/virtual/") != std::string::npos)
        return std::nullopt;
    fs::path below = dir;
    for (fs::path up = dir.parent_path(); up != root && up.has_relative_path() && up != up.parent_path();
         below = up, up = up.parent_path()) {
        if (!fs::exists(up / "idVendor", ec))
            continue;
        return UsbTtyIdentity { ReadAttribute(up / "idVendor").value_or(""),
            ReadAttribute(up / "idProduct").value_or(""), ReadAttribute(up / "serial").value_or(""),
            InterfaceNumber(below) };
    }
    return std::nullopt;
}

// Every tty that sits below a USB device with a serial number, sorted by serial and interface.
std::vector<UsbTty> UsbTtys()
{
    std::vector<UsbTty> ttys;
    std::error_code ec;
    fs::path root = fs::weakly_canonical(SysfsRoot(), ec);
    for (const auto& entry : fs::directory_iterator(root / "class" / "tty", ec))
        if (auto id = UsbParentOf(root, entry.path()); id && !id->serial.empty())
            ttys.push_back({ entry.path().filename().string(), *id });
    std::sort(ttys.begin(), ttys.end(), [](const UsbTty& a, const UsbTty& b) {
        return std::tie(a.id.serial, a.id.interface, a.name) < std::tie(b.id.serial, b.id.interface, b.name);
    });
    return ttys;
}

// The names under which the converter library lists a device: its serial number, or for a converter
// with several ports (FT2232, FT4232) the serial number followed by A, B, C, D per port.
std::vector<std::pair<std::string, const UsbTty*>> ListedNames(const std::vector<UsbTty>& ttys)
{
    std::vector<std::pair<std::string, const UsbTty*>> names;
    for (std::size_t i = 0; i < ttys.size();) {
        std::size_t j = i;
        while (j < ttys.size() && ttys[j].id.serial == ttys[i].id.serial)
            ++j;
        if (j - i == 1)
            names.emplace_back(ttys[i].id.serial, &ttys[i]);
        else
            for (std::size_t k = i; k < j; ++k)
                names.emplace_back(
                    ttys[i].id.serial + static_cast<char>('A' + std::min<std::size_t>(k - i, 25)), &ttys[k]);
        i = j;
    }
    return names;
}

} // namespace

std::string SysfsRoot()
{
    return EnvOr("VANTRIX_SYSFS_ROOT", "/sys");
}

std::string DeviceRoot()
{
    return EnvOr("VANTRIX_DEV_ROOT", "/dev");
}

std::optional<std::string> FindTtyBySerialNumber(const std::string& serialNumber)
{
    if (serialNumber.empty())
        return std::nullopt;
    std::vector<UsbTty> ttys = UsbTtys();
    // The bare serial number opens the first port of a converter with several.
    for (const UsbTty& tty : ttys)
        if (tty.id.serial == serialNumber)
            return (fs::path(DeviceRoot()) / tty.name).string();
    for (const auto& [name, tty] : ListedNames(ttys))
        if (name == serialNumber)
            return (fs::path(DeviceRoot()) / tty->name).string();
    return std::nullopt;
}

CStringArray ListFtdiSerialNumbers()
{
    std::vector<UsbTty> ttys = UsbTtys();
    ttys.erase(std::remove_if(ttys.begin(), ttys.end(),
                   [](const UsbTty& tty) { return tty.id.vendor != kFtdiVendorId; }),
        ttys.end());
    CStringArray serials;
    for (const auto& entry : ListedNames(ttys))
        serials.push_back(entry.first);
    return serials;
}

std::optional<UsbTtyIdentity> UsbIdentityOfTty(const std::string& ttyName)
{
    if (ttyName.empty() || ttyName.find('/') != std::string::npos)
        return std::nullopt;
    std::error_code ec;
    fs::path root = fs::weakly_canonical(SysfsRoot(), ec);
    return UsbParentOf(root, root / "class" / "tty" / ttyName);
}
