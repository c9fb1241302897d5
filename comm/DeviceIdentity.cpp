// The identity of a serial device across unplugging: USB serial number, by-id link, device path.
#include "comm/DeviceIdentity.h"

#include "comm/FtdiDevices.h"

#include <filesystem>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace fs = std::filesystem;

namespace {

bool SysfsKnows(const std::string& name)
{
    std::error_code ec;
    return !name.empty() && fs::exists(fs::path(SysfsRoot()) / "class" / "tty" / name, ec);
}

// The by-id link whose target is the same file as path.
std::string ByIdLinkOf(const std::string& path)
{
    std::error_code ec;
    fs::path target = fs::canonical(path, ec);
    if (ec)
        return {};
    for (const auto& entry : fs::directory_iterator(fs::path(DeviceRoot()) / "serial" / "by-id", ec)) {
        std::error_code linkEc;
        if (fs::canonical(entry.path(), linkEc) == target && !linkEc)
            return entry.path().string();
    }
    return {};
}

// Unix 98 pty slaves have the majors 136 to 143.
bool IsPtySlave(const std::string& path)
{
    struct stat st { };
    if (::lstat(path.c_str(), &st) != 0 || !S_ISCHR(st.st_mode))
        return false;
    const unsigned major = ::major(st.st_rdev);
    return major >= 136 && major <= 143;
}

} // namespace

std::string TtyNameOf(const std::string& path)
{
    // Follow the links one step at a time: a name in the device root that sysfs knows is the tty, even
    // when it is itself a link (fake trees in tests link their "ttyUSB0" to a pty).
    fs::path root = fs::path(DeviceRoot()).lexically_normal();
    fs::path current = fs::path(path).lexically_normal();
    for (int step = 0; step < 40; ++step) {
        if (current.parent_path() == root && SysfsKnows(current.filename().string()))
            return current.filename().string();
        std::error_code ec;
        if (!fs::is_symlink(current, ec))
            break;
        fs::path next = fs::read_symlink(current, ec);
        if (ec)
            break;
        current = (next.is_absolute() ? next : current.parent_path() / next).lexically_normal();
    }
    std::error_code ec;
    fs::path canonical = fs::canonical(path, ec);
    if (!ec && SysfsKnows(canonical.filename().string())
        && canonical.parent_path() == fs::canonical(root, ec))
        return canonical.filename().string();
    return {};
}

DeviceIdentity IdentifyDevice(const std::string& path)
{
    DeviceIdentity id;
    id.devicePath = path;
    id.ttyName = TtyNameOf(path);
    if (auto usb = UsbIdentityOfTty(id.ttyName)) {
        id.usbSerial = usb->serial;
        id.usbInterface = usb->interface;
    }
    id.byIdPath = ByIdLinkOf(path);
    id.pseudoTerminal = IsPtySlave(path);
    return id;
}

bool IsSameDevice(const DeviceIdentity& known, const DeviceIdentity& appeared)
{
    if (known.pseudoTerminal)
        return false;
    if (!known.usbSerial.empty())
        return appeared.usbSerial == known.usbSerial && appeared.usbInterface == known.usbInterface;
    if (!known.byIdPath.empty())
        return appeared.byIdPath == known.byIdPath;
    return !known.devicePath.empty()
        && fs::path(appeared.devicePath).lexically_normal() == fs::path(known.devicePath).lexically_normal();
}
