// Open failures and shared ports, told with the step that mends them.
#include "comm/PortAdvice.h"

#include "comm/CComm.h"
#include "comm/CCommError.h"
#include "comm/DeviceIdentity.h"
#include "comm/FtdiDevices.h"

#include <algorithm>
#include <cstring>
#include <grp.h>
#include <sys/stat.h>

namespace {

// Turns an errno, a serial number or a list of port holders into a complete message for the user.
// OpenFailureText sorts the errno into a category and leaves the missing, permission and busy
// cases to helpers that query the system while the text is being made, so a text shows the state
// shortly after the failure. The busy and shared-port texts both check for ModemManager before
// giving the general advice to close the holder, and both then append the same udev rule.
constexpr const char* kModemManager = "ModemManager";

std::string JoinList(const CStringArray& items)
{
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i)
        text += (i ? ", " : "") + items[i];
    return text;
}

bool HasModemManager(const std::vector<PortHolder>& holders)
{
    return std::any_of(
        holders.begin(), holders.end(), [](const PortHolder& h) { return h.name == kModemManager; });
}

// The group that may open the device: its own group when that group may read and write it, else the
// group Debian and most distributions give serial devices.
std::string AccessGroup(const std::string& device)
{
    struct stat st { };
    // Group 0 is passed over, so the advice never tells a user to join root's group. Both group
    // bits are required: a device with mode 0660 and group uucp gives "uucp", while mode 0600
    // falls through to the default, as does a group id without a name.
    if (::stat(device.c_str(), &st) == 0 && st.st_gid != 0
        && (st.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP))
        if (const group* g = ::getgrgid(st.st_gid))
            return g->gr_name;
    return "dialout";
}

std::string UdevIgnoreRule(const std::string& device)
{
    std::string vendor = "VVVV";
    std::string product = "PPPP";
    bool known = false;
    // The ids are taken only as a pair. If either is missing, both placeholders stay in the rule
    // and the closing hint explains where to find the real values.
    if (auto usb = UsbIdentityOfTty(TtyNameOf(device));
        usb && !usb->vendor.empty() && !usb->product.empty()) {
        vendor = usb->vendor;
        product = usb->product;
        known = true;
    }
    std::string rule = "SUBSYSTEMS==\"usb\", ATTRS{idVendor}==\"" + vendor + "\", ATTRS{idProduct}==\""
        + product + "\", ENV{ID_MM_DEVICE_IGNORE}=\"1\"";
    return "To keep ModemManager away from this device, add the line " + rule
        + " to /etc/udev/rules.d/99-vantrix.rules"
        + (known ? "" : " (VVVV and PPPP: the ids that lsusb shows)") + " and plug the device in again.";
}

std::string BusyText(const std::string& device)
{
    std::string text = "Cannot open " + device + ": ";
    std::vector<PortHolder> holders = FindPortHolders(device);
    // The resolved tty name catches a by-id link that leads to a ttyACM device; the search in the
    // path itself still works when sysfs does not know the tty.
    bool acm = TtyNameOf(device).rfind("ttyACM", 0) == 0 || device.find("ttyACM") != std::string::npos;
    // ModemManager runs as root, so an ordinary user sees that it runs but not which ports it holds. It
    // opens every new ttyACM device for a few seconds to probe for a modem.
    if (HasModemManager(holders) || (holders.empty() && acm && IsProcessRunning(kModemManager)))
        return text
            + "ModemManager is probing it, as it does for a few seconds after a device is plugged in; "
              "connect again in a moment. "
            + UdevIgnoreRule(device);
    // An empty list does not mean the port is free: FindPortHolders leaves out this process and
    // cannot look into processes whose descriptors it may not read. That is why the text also
    // names another window.
    if (holders.empty())
        return text + "the port is in use by another program or another window.";
    return text + "the port is in use by " + DescribeHolders(holders) + ". Close "
        + (holders.size() == 1 ? "that program" : "those programs") + ", then connect again.";
}

std::string MissingText(const std::string& device)
{
    std::string text = "Cannot open " + device + ": the device does not exist. ";
    // Read after the open failed, so a device plugged in meanwhile can already appear in the list.
    CStringArray devices = CComm::ListSerialDevices();
    if (devices.empty())
        return text + "No serial device is present; is the instrument's cable or adapter plugged in?";
    return text + "Serial devices present: " + JoinList(devices) + ".";
}

std::string PermissionText(const std::string& device)
{
    std::string group = AccessGroup(device);
    return "Cannot open " + device + ": permission denied. Serial devices belong to the " + group
        + " group; add your user to it with: sudo usermod -aG " + group
        + " $USER, then log out and in again.";
}

} // namespace

std::string OpenFailureText(const std::string& device, int err)
{
    // Only the settings and default cases quote strerror; the other three replace it with advice
    // of their own.
    switch (MapErrno(err)) {
    case CommError::DeviceNotFound:
        return MissingText(device);
    case CommError::Permission:
        return PermissionText(device);
    case CommError::Busy:
        return BusyText(device);
    case CommError::Settings:
        return "Cannot open " + device + ": it is not a serial device (" + std::strerror(err) + ").";
    default:
        return "Cannot open " + device + ": " + std::strerror(err) + ".";
    }
}

std::string ConverterMissingText(const std::string& serialNumber)
{
    std::string text = "No USB serial converter with the serial number " + serialNumber + " is plugged in. ";
    CStringArray serials = ListFtdiSerialNumbers();
    if (serials.empty())
        return text + "No converter is plugged in.";
    return text + "Converters plugged in: " + JoinList(serials) + ".";
}

std::string SharedPortText(const std::string& device, const std::vector<PortHolder>& holders)
{
    if (holders.empty())
        return {};
    std::string text = device + " is also open in " + DescribeHolders(holders)
        + ": the bytes the device sends are split between the programs, so some never arrive here.";
    // Returns before the advice to close the program, which would not fit a background service;
    // the udev rule takes its place.
    if (HasModemManager(holders))
        return text + " " + UdevIgnoreRule(device);
    return text + " Close " + (holders.size() == 1 ? "that program" : "those programs")
        + " and connect again.";
}
