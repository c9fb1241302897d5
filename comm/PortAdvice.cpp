// Open failures and shared ports, told with the step that mends them.
#include "comm/PortAdvice.h"

#include "comm/CComm.h"
#include "comm/CCommError.h"
#include "comm/DeviceIdentity.h"
#include "comm/FtdiDevices.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Turns a failed or shared open into one sentence for the user, built from what the system shows
// at that moment. A failed open is sorted by its errno into missing, forbidden, busy or not a
// serial device, and each class gathers its own evidence: the device list, the file's owner and
// groups, or the processes holding the port. Permission advice works in two steps, a snapshot of
// the access facts and then the wording, so the wording depends on the snapshot alone.
// ModemManager gets its own wording both after a busy open and after a shared one. Nothing is kept
// between calls.
constexpr const char* kModemManager = "ModemManager";

std::string JoinList(const CStringArray& items)
{
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i)
        text += (i ? ", " : "") + items[i];
    return text;
}

// Compares the whole process name. The kernel cuts comm to 15 characters, and this name has 12, so
// it arrives uncut.
bool HasModemManager(const std::vector<PortHolder>& holders)
{
    return std::any_of(
        holders.begin(), holders.end(), [](const PortHolder& h) { return h.name == kModemManager; });
}

std::string UdevIgnoreRule(const std::string& device)
{
    std::string vendor = "VVVV";
    std::string product = "PPPP";
    bool known = false;
    // Both ids must be present before either is used; with one missing, both placeholders stay and
    // the text adds the hint about lsusb.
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

// ModemManager is tested before the other holders, so when it holds the port together with another
// program the text speaks of ModemManager alone.
std::string BusyText(const std::string& device)
{
    std::string text = "Cannot open " + device + ": ";
    std::vector<PortHolder> holders = FindPortHolders(device);
    bool acm = TtyNameOf(device).rfind("ttyACM", 0) == 0 || device.find("ttyACM") != std::string::npos;
    // ModemManager runs as root, so an ordinary user sees that it runs but not which ports it holds. It
    // opens every new ttyACM device for a few seconds to probe for a modem.
    if (HasModemManager(holders) || (holders.empty() && acm && IsProcessRunning(kModemManager)))
        return text
            + "ModemManager is probing it, as it does for a few seconds after a device is plugged in; "
              "connect again in a moment. "
            + UdevIgnoreRule(device);
    // An empty list means that no holder is visible to this user, so the text stays general.
    if (holders.empty())
        return text + "the port is in use by another program or another window.";
    return text + "the port is in use by " + DescribeHolders(holders) + ". Close "
        + (holders.size() == 1 ? "that program" : "those programs") + ", then connect again.";
}

std::string MissingText(const std::string& device)
{
    std::string text = "Cannot open " + device + ": the device does not exist. ";
    CStringArray devices = CComm::ListSerialDevices();
    if (devices.empty())
        return text + "No serial device is present; is the instrument's cable or adapter plugged in?";
    return text + "Serial devices present: " + JoinList(devices) + ".";
}

} // namespace

std::string OpenFailureText(const std::string& device, int err)
{
    // The class of err chooses the text, while strerror gets err itself, so different errnos in
    // one class still read differently.
    switch (MapErrno(err)) {
    case CommError::DeviceNotFound:
        return MissingText(device);
    case CommError::Permission:
        return PermissionAdvice(device, DeviceAccessOf(device));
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

// The empty test comes first because the sentence built below needs at least one holder to name.
std::string SharedPortText(const std::string& device, const std::vector<PortHolder>& holders)
{
    if (holders.empty())
        return {};
    std::string text = device + " is also open in " + DescribeHolders(holders)
        + ": the bytes the device sends are split between the programs, so some never arrive here.";
    if (HasModemManager(holders))
        return text + " " + UdevIgnoreRule(device);
    return text + " Close " + (holders.size() == 1 ? "that program" : "those programs")
        + " and connect again.";
}

DeviceAccess DeviceAccessOf(const std::string& device)
{
    DeviceAccess access;
    struct stat st { };
    // On failure the defaults go back with known false, which makes PermissionAdvice stop after
    // "permission denied".
    if (::stat(device.c_str(), &st) != 0)
        return access;
    access.known = true;
    access.mode = st.st_mode & 07777;
    // Both bits are required because the port is read and written: mode 0640 gives ownerMayOpen
    // true but groupMayOpen false.
    access.ownerMayOpen = (st.st_mode & (S_IRUSR | S_IWUSR)) == (S_IRUSR | S_IWUSR);
    access.groupMayOpen = (st.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP);
    const passwd* owner = ::getpwuid(st.st_uid);
    // The name is copied at once, since getpwuid may reuse its result when it is called again
    // below for the current user.
    access.owner = owner ? owner->pw_name : std::to_string(st.st_uid);
    const group* g = ::getgrgid(st.st_gid);
    access.group = g ? g->gr_name : std::to_string(st.st_gid);

    // The effective group is tested separately because getgroups need not include it.
    access.inGroupNow = ::getegid() == st.st_gid;
    const int count = ::getgroups(0, nullptr);
    // A failed count of -1 becomes an empty vector, and the test below then skips the second call.
    std::vector<gid_t> groups(static_cast<std::size_t>(std::max(count, 0)));
    if (count > 0 && ::getgroups(count, groups.data()) == count)
        access.inGroupNow
            = access.inGroupNow || std::find(groups.begin(), groups.end(), st.st_gid) != groups.end();
    // The user database as it is now: a user added to the group after logging in is listed there but
    // has not got the group in this session.
    if (const passwd* me = ::getpwuid(::getuid())) {
        int listed = 64;
        std::vector<gid_t> memberOf(static_cast<std::size_t>(listed));
        // When 64 entries are too few, getgrouplist returns -1 and stores the number needed: with
        // 70 groups, listed becomes 70 and the second call fills a vector of that size.
        if (::getgrouplist(me->pw_name, me->pw_gid, memberOf.data(), &listed) < 0 && listed > 0) {
            memberOf.resize(static_cast<std::size_t>(listed));
            ::getgrouplist(me->pw_name, me->pw_gid, memberOf.data(), &listed);
        }
        // Cuts off the unused entries, which are zero. For a user in 3 groups, the other 61 would
        // otherwise match a device whose group is gid 0.
        memberOf.resize(static_cast<std::size_t>(std::max(listed, 0)));
        access.inGroupListed = std::find(memberOf.begin(), memberOf.end(), st.st_gid) != memberOf.end();
    }
    return access;
}

// The order of the tests matters. The mode comes first, because membership is no help when the
// group lacks read or write. The current session comes before the user database, because a member
// whose session already has the group is normally listed there too and would wrongly be told to
// log in again.
std::string PermissionAdvice(const std::string& device, const DeviceAccess& access)
{
    std::string text = "Cannot open " + device + ": permission denied";
    if (!access.known)
        return text + ".";
    // The mask in DeviceAccessOf leaves at most four octal digits, so 0660 prints as "0660" and
    // fits with its terminator.
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", access.mode);
    text += " (owner " + access.owner + ", group " + access.group + ", mode " + mode + ").";
    if (!access.groupMayOpen && !access.ownerMayOpen)
        return text
            + " Not even its owner may read and write it, so no group would help: give it back its mode ("
            + "sudo chmod 0660 " + device + ") or have a udev rule set one (MODE=\"0660\").";
    if (!access.groupMayOpen)
        return text + " Only its owner may read and write it, so joining a group would not help: open it as "
            + access.owner + ", or have a udev rule give it to a group (GROUP=\"dialout\", MODE=\"0660\" in "
            + "/etc/udev/rules.d/99-vantrix.rules).";
    if (access.inGroupNow)
        return text + " This session is in the " + access.group
            + " group already, so something else refuses it (an access control list or a security module: "
              "see getfacl "
            + device + ").";
    if (access.inGroupListed)
        return text + " Your user was added to the " + access.group
            + " group after this session began: log out and in again (or run newgrp " + access.group + ").";
    return text + " Members of the " + access.group
        + " group may open it; add your user to it with: sudo usermod -aG " + access.group
        + " $USER, then log out and in again.";
}
