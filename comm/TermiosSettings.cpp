// The mapping of a communication record onto termios flags.
#include "comm/TermiosSettings.h"

#include "records/CCommParameter.h"

bool BuildLineSettings(const termios& current, const CCommParameter& parameter, termios& out,
    unsigned& baudRate, std::string& error)
{
    if (parameter.m_nBaudRate <= 0) {
        error = "The line cannot run at " + std::to_string(parameter.m_nBaudRate) + " baud.";
        return false;
    }
    // Only the low byte of the data-bit count is taken, as the device control block holds a byte.
    int dataBits = parameter.m_nDataBits & 0xFF;
    tcflag_t size = 0;
    switch (dataBits) {
    case 5:
        size = CS5;
        break;
    case 6:
        size = CS6;
        break;
    case 7:
        size = CS7;
        break;
    case 8:
        size = CS8;
        break;
    default:
        error = "The line cannot carry " + std::to_string(dataBits) + " data bits.";
        return false;
    }

    termios t = current;
    baudRate = static_cast<unsigned>(parameter.m_nBaudRate);

    // Raw bytes both ways, as on a serial line of the Windows communications API.
    t.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXANY | IMAXBEL | IUCLC);
    // Parity errors are counted by the driver (TIOCGICOUNT) and reported as line errors; the byte itself
    // is passed on as received, so INPCK stays off.
    t.c_iflag &= ~INPCK;
    t.c_oflag &= ~OPOST;
    t.c_lflag &= ~(ECHO | ECHONL | ECHOE | ECHOK | ICANON | ISIG | IEXTEN);
    // The modem-status line DCD is ignored, as it is on Windows.
    t.c_cflag |= CREAD | CLOCAL;
    t.c_cflag = (t.c_cflag & ~CSIZE) | size;
    // A read returns at once with what is waiting.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;

    switch (parameter.m_nParity) {
    case 'N':
        t.c_cflag &= ~(PARENB | PARODD | CMSPAR);
        break;
    case 'O':
        t.c_cflag = (t.c_cflag & ~CMSPAR) | PARENB | PARODD;
        break;
    case 'E':
        t.c_cflag = (t.c_cflag & ~(CMSPAR | PARODD)) | PARENB;
        break;
    case 'M':
        t.c_cflag |= PARENB | CMSPAR | PARODD;
        break;
    case 'S':
        t.c_cflag = (t.c_cflag & ~PARODD) | PARENB | CMSPAR;
        break;
    default:
        break; // the parity the port had
    }

    if (parameter.m_nStopBits == 1)
        t.c_cflag &= ~CSTOPB;
    else if (parameter.m_nStopBits == 2)
        t.c_cflag |= CSTOPB;

    // XON/XOFF characters; the Windows queue limits for them have no termios counterpart.
    t.c_cc[VSTART] = 0x11;
    t.c_cc[VSTOP] = 0x13;

    // Row 3 (Dtr/Dsr) is CTS output flow with RTS handshake plus XON/XOFF both ways: DSR output flow is
    // off in every row, so the hardware half is the same as Rts/Cts.
    bool ctsRts = parameter.m_nFlowControl == 2 || parameter.m_nFlowControl == 3;
    bool xonXoff = parameter.m_nFlowControl == 1 || parameter.m_nFlowControl == 3;
    if (ctsRts)
        t.c_cflag |= CRTSCTS;
    else
        t.c_cflag &= ~CRTSCTS;
    if (xonXoff)
        t.c_iflag |= IXON | IXOFF;
    else
        t.c_iflag &= ~(IXON | IXOFF);

    out = t;
    return true;
}
