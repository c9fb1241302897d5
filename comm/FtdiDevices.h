// The USB serial converter back end: finds the tty of a converter by its USB serial number through sysfs,
// and lists the serial numbers of the FTDI converters that are plugged in.
//
// The kernel's ftdi_sio driver serves every converter as a tty; the serial number is the `serial`
// attribute of the USB device above that tty. VANTRIX_SYSFS_ROOT (default /sys) and VANTRIX_DEV_ROOT
// (default /dev) point the lookup at a fake tree for tests.
#pragma once

#include "records/Types.h"

#include <optional>
#include <string>

// USB vendor id of FTDI converters.
inline constexpr const char* kFtdiVendorId = "0403";

std::string SysfsRoot();
std::string DeviceRoot();

// Device path of the tty whose USB device has exactly this serial number (of any vendor: converters
// with a customer vendor id are found too), or of port A, B, ... of a converter with several ports when
// the name is its serial number followed by that letter; nothing when none is plugged in.
std::optional<std::string> FindTtyBySerialNumber(const std::string& serialNumber);

// Serial numbers of the FTDI converters (vendor 0403) that are plugged in, sorted; a converter with
// several ports is listed once per port with the letters A, B, ... appended, as the converter
// library names them.
CStringArray ListFtdiSerialNumbers();
