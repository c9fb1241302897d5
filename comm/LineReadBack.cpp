// Field-by-field comparison of the line settings handed to a tty with what it reads back.
#include "comm/LineReadBack.h"

#include <vector>

namespace {

// Turns each framing and flow-control field of a termios into a short phrase and compares the
// phrases of the wanted and the kept settings. The speed is judged first, and one that is too far
// off ends the comparison with a refusal. Otherwise every field that differs adds a part to a
// single warning, and an empty text means that no difference was found.
std::string DataBits(tcflag_t cflag)
{
    switch (cflag & CSIZE) {
    case CS5:
        return "5 data bits";
    case CS6:
        return "6 data bits";
    case CS7:
        return "7 data bits";
    default:
        return "8 data bits";
    }
}

std::string Parity(tcflag_t cflag)
{
    if (!(cflag & PARENB))
        return "no parity";
    // With CMSPAR set, PARODD selects mark or space instead of odd or even, so this test has to
    // come first.
    if (cflag & CMSPAR)
        return cflag & PARODD ? "mark parity" : "space parity";
    return cflag & PARODD ? "odd parity" : "even parity";
}

std::string StopBits(tcflag_t cflag)
{
    return cflag & CSTOPB ? "2 stop bits" : "1 stop bit";
}

std::string RtsCts(tcflag_t cflag)
{
    return cflag & CRTSCTS ? "RTS/CTS flow control" : "no RTS/CTS flow control";
}

std::string XonXoff(tcflag_t iflag)
{
    switch (iflag & (IXON | IXOFF)) {
    case IXON | IXOFF:
        return "XON/XOFF both ways";
    case IXON:
        return "XON/XOFF on output only";
    case IXOFF:
        return "XON/XOFF on input only";
    default:
        return "no XON/XOFF";
    }
}

} // namespace

LineReadBack CompareLineSettings(const std::string& device, const termios& wanted, unsigned wantedBaud,
    const termios& kept, unsigned keptBaud)
{
    LineReadBack result;
    if (keptBaud != 0) {
        unsigned long long diff = keptBaud > wantedBaud ? keptBaud - wantedBaud : wantedBaud - keptBaud;
        // Cross-multiplied to stay in integers, and 64 bits wide so high rates do not overflow.
        // For 9600 wanted, 9800 passes (20000 against 28800) and 9900 is refused (30000).
        if (diff * 100 > static_cast<unsigned long long>(wantedBaud) * kSpeedTolerancePercent) {
            result.refused = true;
            result.text = device + ": the line refused the settings (" + std::to_string(wantedBaud)
                + " baud; it runs at " + std::to_string(keptBaud) + " baud).";
            return result;
        }
    }
    std::vector<std::string> unheld;
    auto check = [&](std::string (*name)(tcflag_t), tcflag_t want, tcflag_t have) {
        // Comparing phrases instead of raw bits ignores differences without effect, such as PARODD
        // while PARENB is clear.
        if (name(want) != name(have))
            unheld.push_back(name(have) + " instead of " + name(want));
    };
    check(DataBits, wanted.c_cflag, kept.c_cflag);
    check(Parity, wanted.c_cflag, kept.c_cflag);
    check(StopBits, wanted.c_cflag, kept.c_cflag);
    check(RtsCts, wanted.c_cflag, kept.c_cflag);
    check(XonXoff, wanted.c_iflag, kept.c_iflag);
    if (unheld.empty())
        return result;
    result.text = "Connected, but " + device + " does not hold every setting: ";
    for (std::size_t i = 0; i < unheld.size(); ++i)
        result.text += (i ? ", " : "") + unheld[i];
    result.text += ".";
    return result;
}
