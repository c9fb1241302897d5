// What makes a serial device "the same device" when it comes back after it went away: the same USB
// serial number (converters and any USB tty whose sysfs has a serial), else the same
// /dev/serial/by-id link, else the same device path. A pseudo-terminal opened by its own name
// (/dev/pts/3) is never the same device again: the kernel hands that name to the next pty anyone
// opens, such as another program's terminal. A link to a pty (a simulator's --link) is a name someone
// chose, and matches by that name.
//
// Errors: none; what sysfs or /dev does not tell leaves that part of the identity empty, and the match
// falls back to the next rule. VANTRIX_SYSFS_ROOT and VANTRIX_DEV_ROOT (see FtdiDevices.h) point the
// lookups at fake trees for tests.
//
// Threads: any thread; each call reads sysfs and one /dev directory.
#pragma once

#include <string>

struct DeviceIdentity {
    std::string devicePath; // the path as given: /dev/ttyUSB0, or a link such as a simulator's
    std::string ttyName; // the kernel's name of the tty behind it ("ttyUSB0"); empty when sysfs has none
    std::string usbSerial; // serial of the USB device above the tty; empty when it has none
    int usbInterface = 0; // the interface of that tty, for converters with several ports
    std::string byIdPath; // the /dev/serial/by-id link that leads to the tty; empty when there is none
    bool pseudoTerminal = false; // devicePath is a pty slave itself, not a link to one
};

// The identity of the device at path now (it should be there: take it right after a successful open).
DeviceIdentity IdentifyDevice(const std::string& path);

// Whether `appeared` is the device that `known` was, by the first rule that `known` can use: the USB
// serial number (and interface), else the by-id link, else the device path; never for a known pty.
bool IsSameDevice(const DeviceIdentity& known, const DeviceIdentity& appeared);

// The tty name sysfs knows for path (path itself when it lies in the device root, else where its links
// lead), or empty: "/dev/serial/by-id/usb-FTDI_...-if00-port0" gives "ttyUSB0".
std::string TtyNameOf(const std::string& path);
