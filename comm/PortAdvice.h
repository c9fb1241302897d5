// The texts that say why a port did not open, or what is wrong with one that did, and name the next
// step: the serial devices that exist, the program that holds the port, the group and the command that
// give access, ModemManager and the udev rule that keeps it away. The window and vantrix-cli show the
// same texts; each is whole ("Cannot open /dev/ttyUSB9: ..."), so a caller adds no prefix of its own.
//
// Errors: none; what cannot be read (sysfs, another user's /proc entries) only makes a text less
// specific.
//
// Threads: any thread. The texts look at the system when they are made (the device list, /proc, sysfs),
// which takes milliseconds: make them once per failed or completed open.
#pragma once

#include "comm/PortHolders.h"

#include <string>
#include <vector>

// Opening `device` failed with the errno `err`.
std::string OpenFailureText(const std::string& device, int err);

// Who may open a device, and how this user stands to it: what the permission advice is made of.
struct DeviceAccess {
    bool known = false; // the device could be looked at (stat)
    std::string owner; // the owner's user name, or the uid as a number
    std::string group; // the group's name, or the gid as a number
    unsigned mode = 0; // the permission bits, 0660
    bool ownerMayOpen = false; // the owner may read and write it
    bool groupMayOpen = false; // the group may read and write it
    bool inGroupNow = false; // this process has that group
    bool inGroupListed = false; // the user database lists this user in that group (perhaps since this login)
};

// How `device` is owned and how this process and its user stand to its group.
DeviceAccess DeviceAccessOf(const std::string& device);

// Why opening `device` was refused and what would give access: its owner, group and mode, and the group
// to join only when joining would help (the group may read and write it and the user is not in it);
// "log out and in again" when the user was added after this session began.
std::string PermissionAdvice(const std::string& device, const DeviceAccess& access);

// A connector that names a USB converter by a serial number that no plugged-in converter has.
std::string ConverterMissingText(const std::string& serialNumber);

// After a successful open: other programs hold the same device, so the bytes it sends are split
// between them. Empty when holders is empty.
std::string SharedPortText(const std::string& device, const std::vector<PortHolder>& holders);
