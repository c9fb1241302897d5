// Turns a communication record into the termios that the engine hands to the kernel.
#pragma once

#include <string>
#include <termios.h>

class CCommParameter;

// Builds the line settings for parameter on top of `current`, the settings read from the port:
// raw bytes both ways (no echo, no translation, no signals), reads that return at once, the record's data
// bits, parity (N/O/E/M/S; any other letter keeps the parity of `current`), stop bits (1 or 2; any other
// value keeps those of `current`) and flow control, everything else as read. The speed comes back in
// baudRate. False, with the reason in error, when the line cannot do what the record asks.
bool BuildLineSettings(const termios& current, const CCommParameter& parameter, termios& out,
    unsigned& baudRate, std::string& error);
