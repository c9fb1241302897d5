// The serial devices of this machine as `vantrix-cli ports` lists them: the devices of the
// Communication page's connector list (USB converters, ACM devices, UARTs), each with its
// /dev/serial/by-id and by-path links, its USB identity, its kernel driver, the programs that hold it
// and whether this user may open it.
//
// Errors: none; what sysfs, /dev or /proc do not tell leaves that part empty. VANTRIX_SYSFS_ROOT,
// VANTRIX_DEV_ROOT and VANTRIX_PROC_ROOT point the lookups at fake trees for tests.
//
// Threads: any thread; a listing reads sysfs, /dev and every process's descriptors (milliseconds).
#pragma once

#include "comm/PortHolders.h"

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace cli {

struct SerialPortInfo {
    std::string path; // /dev/ttyUSB0
    std::vector<std::string> byId; // /dev/serial/by-id links that lead to it
    std::vector<std::string> byPath; // /dev/serial/by-path links
    bool usb = false; // a USB device carries it; then:
    std::string vendor; // idVendor, "0403"
    std::string product; // idProduct, "6001"
    std::string serial; // the USB serial number; empty when it has none
    int usbInterface = 0;
    std::string driver; // the kernel driver of its device: ftdi_sio, cdc_acm, serial8250
    std::vector<PortHolder> holders; // other programs that have it open
    bool mayOpen = false; // this user may read and write it
    std::string access; // when not: why, and what would give access
};

std::vector<SerialPortInfo> ListSerialPorts();

// The listing for a reader: a block per device, or "no serial devices found".
std::string SerialPortsText(const std::vector<SerialPortInfo>& ports);
// The listing for scripts: an array of one object per device.
nlohmann::ordered_json SerialPortsJson(const std::vector<SerialPortInfo>& ports);

} // namespace cli
