// What a file is as a driver: an instrument driver, a terminal driver, the serial-printer driver, or none
// of them. File Open goes by it (a driver connects or opens its terminal, anything else is a text), and a
// window's text is never saved over a file that is a driver.
//
// A file is a driver by its name (*.tbb, *.drv, v24print.drv, in any case) or by what it holds: records
// of an instrument or a terminal driver that read whole, with nothing left over. A damaged driver is
// still one by its name; a text file is none, whatever its length.
//
// Errors: a file that does not open, or is larger than any driver file, is told by its name alone.
//
// Threads: any thread; each call reads the file.
#pragma once

#include <string>
#include <string_view>

enum class DriverKind { None, Instrument, Terminal, SerialPrinter };

// By the name alone.
DriverKind DriverKindOfName(const std::string& path);
// By the bytes alone: records that read whole and store again as exactly these bytes.
DriverKind DriverKindOfBytes(std::string_view bytes);
// By the name, else by what the file holds.
DriverKind DriverKindOfFile(const std::string& path);
