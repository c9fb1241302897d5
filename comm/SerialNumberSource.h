// Where "^$S" gets the serial number from: the window's serial number dialog, or an option of the
// command-line tool.
//
// Threads: called on the window's thread, from SendCommand.
#pragma once

#include <cstdint>
#include <optional>

class ISerialNumberSource {
public:
    virtual ~ISerialNumberSource() = default;

    // The number the operator entered; nullopt when the operator cancelled, which abandons the rest of
    // the command string.
    virtual std::optional<std::uint32_t> AskSerialNumber() = 0;
};
