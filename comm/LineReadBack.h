// Whether a line holds the settings it was given, decided field by field from what it reads back.
//
// A tty may take a settings call without an error and still keep something else: a pty always reads
// back 8 data bits without parity, some USB converters have no mark or space parity, a driver may round
// or ignore a speed. A speed that did not take refuses the settings (nothing readable would arrive); the
// framing and flow-control fields that the device cannot hold only earn a warning, because the bytes
// still flow and many instruments work with what the line keeps.
//
// Errors: none; the result says what differs. Threads: any thread (no state).
#pragma once

#include <string>
#include <termios.h>

struct LineReadBack {
    bool refused = false; // the speed did not take
    std::string text; // refused: why; else the fields the line does not hold, or empty when it holds all
};

// Speeds within this part of the wanted rate count as taken: UART drivers round to their divisor.
inline constexpr unsigned kSpeedTolerancePercent = 3;

// wanted/wantedBaud: what was handed to the kernel; kept/keptBaud: what the device reads back
// (keptBaud 0: the speed could not be read back, so it is not judged).
LineReadBack CompareLineSettings(const std::string& device, const termios& wanted, unsigned wantedBaud,
    const termios& kept, unsigned keptBaud);
