// What the Communication page tells about a connector: what identifies a serial device it lists, and
// why a connector the user typed may not lead to a serial port.
//
// Errors: none; what sysfs, /dev or /proc/tty/drivers do not tell is left out of the identity, and a
// device whose kind cannot be told counts as a serial port. VANTRIX_SYSFS_ROOT and VANTRIX_DEV_ROOT
// (see comm/FtdiDevices.h) point the identity at fake trees for tests; typed paths are taken as they are.
//
// Threads: any thread; nothing is kept between calls.
#pragma once

#include "records/Types.h"

// "COM1:" as older drivers wrote it becomes "COM1"; every other name stays as it is.
CString NormalisedConnector(const CString& connector);

// What identifies the device at `path`, for the connector list: its /dev/serial/by-id name (or, for a
// by-id link, the tty it leads to), the USB vendor and product ids and the USB serial number, as far
// as they are known; empty for a device that tells nothing (a UART, a pty) and for a name that is no path.
CString DeviceIdentityText(const CString& path);

// Why `connector` may not lead to a serial port, as a sentence, or empty when it looks like one: a path
// that does not exist or is not a tty, or a name that is none of "None", COM1 to COM255, a device path
// and a converter's serial number. The path is only looked at (stat), never opened: opening a serial
// port raises its modem lines, which resets some instruments.
CString ConnectorProblem(const CString& connector);
