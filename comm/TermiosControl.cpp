// The system's tty calls behind the engine's termios seam.
#include "comm/TermiosControl.h"

#include "comm/TermiosSpeed.h"

#include <cerrno>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

speed_t StandardSpeed(unsigned rate)
{
    struct Row {
        unsigned rate;
        speed_t speed;
    };
    static const Row kTable[] = { { 50, B50 }, { 75, B75 }, { 110, B110 }, { 134, B134 }, { 150, B150 },
        { 200, B200 }, { 300, B300 }, { 600, B600 }, { 1200, B1200 }, { 1800, B1800 }, { 2400, B2400 },
        { 4800, B4800 }, { 9600, B9600 }, { 19200, B19200 }, { 38400, B38400 }, { 57600, B57600 },
        { 115200, B115200 }, { 230400, B230400 }, { 460800, B460800 }, { 500000, B500000 },
        { 576000, B576000 }, { 921600, B921600 }, { 1000000, B1000000 }, { 1152000, B1152000 },
        { 1500000, B1500000 }, { 2000000, B2000000 }, { 2500000, B2500000 }, { 3000000, B3000000 },
        { 3500000, B3500000 }, { 4000000, B4000000 } };
    for (const Row& row : kTable)
        if (row.rate == rate)
            return row.speed;
    return B0;
}

namespace {

class SystemControl : public ITermiosControl {
public:
    int GetAttributes(int fd, termios& tio) override { return tcgetattr(fd, &tio) == 0 ? 0 : errno; }

    int SetAttributes(int fd, const termios& tio, unsigned baudRate) override
    {
        // glibc's tcsetattr reads the control flags back after TCSETS and reports EINVAL, though the
        // kernel took the call, when data bits or parity did not hold (a pty always keeps CS8 without
        // PARENB), except when the same call changed the speed: the first connect of a 7E1 driver
        // worked and the second on the same line was refused. termios2 gives the kernel's own result,
        // and the engine judges what the line keeps by reading it back (LineReadBack.h).
        int rc = TermiosSetLine(fd, tio.c_iflag, tio.c_oflag, tio.c_cflag, tio.c_lflag, tio.c_line, tio.c_cc,
            static_cast<unsigned>(NCCS), baudRate);
        if (rc != ENOTSUP)
            return rc;
        termios t = tio;
        speed_t speed = StandardSpeed(baudRate);
        bool custom = speed == B0;
        // A custom rate first goes in as 38400 so that tcsetattr sees a valid speed; termios2 then
        // replaces it.
        cfsetispeed(&t, custom ? B38400 : speed);
        cfsetospeed(&t, custom ? B38400 : speed);
        if (tcsetattr(fd, TCSANOW, &t) != 0)
            return errno;
        return custom ? TermiosSetCustomSpeed(fd, baudRate) : 0;
    }

    int GetModemBits(int fd, int& bits) override { return ioctl(fd, TIOCMGET, &bits) == 0 ? 0 : errno; }

    int SetModemBits(int fd, int bits, bool raise) override
    {
        return ioctl(fd, raise ? TIOCMBIS : TIOCMBIC, &bits) == 0 ? 0 : errno;
    }

    int GetCounters(int fd, LineCounters& counters) override
    {
        serial_icounter_struct icount {};
        if (ioctl(fd, TIOCGICOUNT, &icount) != 0)
            return errno;
        counters.cts = icount.cts;
        counters.dsr = icount.dsr;
        counters.frame = icount.frame;
        counters.overrun = icount.overrun;
        counters.parity = icount.parity;
        counters.brk = icount.brk;
        counters.bufOverrun = icount.buf_overrun;
        return 0;
    }
};

} // namespace

int ITermiosControl::GetSpeed(int fd, unsigned& rate)
{
    return TermiosGetSpeed(fd, rate);
}

bool IsPtySlave(int fd)
{
    struct stat st { };
    if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode))
        return false;
    const unsigned int kind = major(st.st_rdev);
    return (kind >= 136 && kind <= 143) || kind == 3;
}

int ITermiosControl::GetOutputQueue(int fd, std::size_t& bytes)
{
    bytes = 0;
    // A pty has no chars_in_buffer: TIOCOUTQ stays 0 and tcdrain returns at once while the master has
    // not read a byte.
    if (IsPtySlave(fd))
        return ENOTSUP;
    int waiting = 0;
    if (::ioctl(fd, TIOCOUTQ, &waiting) != 0)
        return errno;
    bytes = waiting > 0 ? static_cast<std::size_t>(waiting) : 0;
    return 0;
}

ITermiosControl& SystemTermiosControl()
{
    static SystemControl control;
    return control;
}
