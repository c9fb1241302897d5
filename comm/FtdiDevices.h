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

// The USB device above a tty, as sysfs describes it.
struct UsbTtyIdentity {
    std::string vendor; // idVendor, "0403"
    std::string product; // idProduct, "6001"
    std::string serial; // serial; empty when the device has none
    int interface = 0; // bInterfaceNumber of the USB interface that carries the tty

    bool operator==(const UsbTtyIdentity&) const = default;
};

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

// The USB device above the tty named ttyName ("ttyUSB0", "ttyACM1"); nothing for a tty without one
// (a UART, a pty) or a name sysfs does not know.
std::optional<UsbTtyIdentity> UsbIdentityOfTty(const std::string& ttyName);
