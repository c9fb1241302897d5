// The seam between the engine and the kernel's tty calls: line settings, modem lines and line-error
// counters. The system implementation makes the real calls; tests put a recorder in front of it, because
// a pty keeps neither data bits nor parity and has no modem lines.
#pragma once

#include <cstddef>
#include <termios.h>

// Line-error and modem-line counters of TIOCGICOUNT.
struct LineCounters {
    int cts = 0;
    int dsr = 0;
    int frame = 0;
    int overrun = 0;
    int parity = 0;
    int brk = 0;
    int bufOverrun = 0;

    int Errors() const { return frame + overrun + parity + brk + bufOverrun; }
};

// Every call returns 0 or the errno of the failing system call.
class ITermiosControl {
public:
    virtual ~ITermiosControl() = default;

    virtual int GetAttributes(int fd, termios& tio) = 0;
    // Applies tio with the line speed baudRate (any positive rate; one outside the termios table goes
    // through termios2). The speed fields of tio are ignored.
    virtual int SetAttributes(int fd, const termios& tio, unsigned baudRate) = 0;
    // TIOCMGET: TIOCM_* bits of the modem lines.
    virtual int GetModemBits(int fd, int& bits) = 0;
    // TIOCMBIS (raise) or TIOCMBIC (lower) the TIOCM_* bits given.
    virtual int SetModemBits(int fd, int bits, bool raise) = 0;
    // TIOCGICOUNT.
    virtual int GetCounters(int fd, LineCounters& counters) = 0;
    // The output speed the tty keeps, in bits per second; by default the kernel's (termios2).
    virtual int GetSpeed(int fd, unsigned& rate);
    // Bytes written to the tty that the device has not sent yet (TIOCOUTQ). ENOTSUP where the driver
    // cannot tell: a pty reports 0 while the bytes wait unread in the master's input, so 0 there does not
    // mean sent (they have left this side, though; see IsPtySlave).
    virtual int GetOutputQueue(int fd, std::size_t& bytes);
};

// Whether fd is the slave side of a pseudo-terminal (Unix98 majors 136 to 143, legacy major 3).
bool IsPtySlave(int fd);

// The real calls; one object for the process (it has no state).
ITermiosControl& SystemTermiosControl();

// The termios speed constant for rate, or B0 when the table has none.
speed_t StandardSpeed(unsigned rate);
