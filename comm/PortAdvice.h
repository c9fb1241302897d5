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

// A connector that names a USB converter by a serial number that no plugged-in converter has.
std::string ConverterMissingText(const std::string& serialNumber);

// After a successful open: other programs hold the same device, so the bytes it sends are split
// between them. Empty when holders is empty.
std::string SharedPortText(const std::string& device, const std::vector<PortHolder>& holders);
