// Why a port could not be opened or configured, and the errno mapping that produces it.
#pragma once

#include <string>

enum class CommError {
    None,
    DeviceNotFound, // no such device, no such COM mapping, no converter with that serial number
    Permission, // the device exists but may not be opened
    Busy, // another program (or another engine) has the port
    Resource, // the device failed (I/O error, unplugged) or a system resource ran out
    Settings, // the line refused the settings, or the device is not a serial line
    NotOpen, // the operation needs an open port
};

// ENOENT/ENODEV/ENXIO -> DeviceNotFound, EACCES/EPERM -> Permission, EBUSY/EWOULDBLOCK -> Busy,
// ENOTTY/EINVAL -> Settings, anything else (EIO included) -> Resource.
CommError MapErrno(int err);

// The text a window shows when opening `device` failed with `err`, naming the next step (OpenFailureText
// of PortAdvice.h: the devices that exist, the program that holds the port, the group to join).
std::string OpenErrorText(const std::string& device, int err);
