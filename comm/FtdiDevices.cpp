// sysfs lookup of USB serial converters by serial number.
#include "comm/FtdiDevices.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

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
    std::string vendor; // idVendor
    std::string serial; // serial
};

// Calls visit for every tty that sits below a USB device with a serial number.
void ForEachUsbTty(const std::function<bool(const UsbTty&)>& visit)
{
    std::error_code ec;
    fs::path root = fs::weakly_canonical(SysfsRoot(), ec);
    fs::path classDir = root / "class" / "tty";
    std::vector<fs::path> entries;
    for (const auto& entry : fs::directory_iterator(classDir, ec))
        entries.push_back(entry.path());
    std::sort(entries.begin(), entries.end());
    for (const fs::path& entry : entries) {
        fs::path dir = fs::canonical(entry, ec);
        if (ec)
            continue;
        // Virtual consoles and ptys sit under devices/virtual and never have a USB parent.
        if (dir.string().find("/virtual/") != std::string::npos)
            continue;
        for (fs::path up = dir.parent_path(); up != root && up.has_relative_path() && up != up.parent_path();
             up = up.parent_path()) {
            if (!fs::exists(up / "idVendor", ec) || !fs::exists(up / "serial", ec))
                continue;
            UsbTty tty { entry.filename().string(), ReadAttribute(up / "idVendor").value_or(""),
                ReadAttribute(up / "serial").value_or("") };
            if (!visit(tty))
                return;
            break;
        }
    }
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
    std::optional<std::string> found;
    if (serialNumber.empty())
        return found;
    ForEachUsbTty([&](const UsbTty& tty) {
        if (tty.serial != serialNumber)
            return true;
        found = (fs::path(DeviceRoot()) / tty.name).string();
        return false;
    });
    return found;
}

CStringArray ListFtdiSerialNumbers()
{
    CStringArray serials;
    ForEachUsbTty([&](const UsbTty& tty) {
        if (tty.vendor == kFtdiVendorId && !tty.serial.empty())
            serials.push_back(tty.serial);
        return true;
    });
    std::sort(serials.begin(), serials.end());
    serials.erase(std::unique(serials.begin(), serials.end()), serials.end());
    return serials;
}
