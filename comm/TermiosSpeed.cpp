// termios2 / BOTHER access to line settings and arbitrary speeds; the one file that includes the
// kernel's termios.
#include "comm/TermiosSpeed.h"

#include <cerrno>
#include <sys/ioctl.h>

#if VANTRIX_HAVE_TCGETS2
#include <asm/termbits.h>

int TermiosSetCustomSpeed(int fd, unsigned rate)
{
    struct termios2 tio { };
    if (ioctl(fd, TCGETS2, &tio) != 0)
        return errno;
    tio.c_cflag &= ~CBAUD;
    tio.c_cflag |= BOTHER;
    tio.c_ospeed = rate;
    // The input speed follows the output speed when its own field in c_cflag (IBSHIFT) is zero.
    tio.c_cflag &= ~(CBAUD << IBSHIFT);
    tio.c_cflag |= BOTHER << IBSHIFT;
    tio.c_ispeed = rate;
    if (ioctl(fd, TCSETS2, &tio) != 0)
        return errno;
    return 0;
}

int TermiosSetLine(int fd, unsigned iflag, unsigned oflag, unsigned cflag, unsigned lflag, unsigned char line,
    const unsigned char* cc, unsigned ccCount, unsigned rate)
{
    struct termios2 tio { };
    tio.c_iflag = iflag;
    tio.c_oflag = oflag;
    tio.c_lflag = lflag;
    tio.c_line = line;
    // glibc's control characters use the kernel's indices; the kernel's array is the shorter one.
    for (unsigned i = 0; i < ccCount && i < sizeof tio.c_cc; ++i)
        tio.c_cc[i] = cc[i];
    // BOTHER in both speed fields: the kernel takes c_ospeed / c_ispeed as they are and reads a standard
    // rate back as its Bnnn constant.
    tio.c_cflag = (cflag & ~(CBAUD | (CBAUD << IBSHIFT))) | BOTHER | (BOTHER << IBSHIFT);
    tio.c_ospeed = rate;
    tio.c_ispeed = rate;
    return ioctl(fd, TCSETS2, &tio) == 0 ? 0 : errno;
}

int TermiosGetSpeed(int fd, unsigned& rate)
{
    struct termios2 tio { };
    if (ioctl(fd, TCGETS2, &tio) != 0)
        return errno;
    rate = tio.c_ospeed;
    return 0;
}

#else

int TermiosSetCustomSpeed(int, unsigned)
{
    return ENOTSUP;
}

int TermiosSetLine(
    int, unsigned, unsigned, unsigned, unsigned, unsigned char, const unsigned char*, unsigned, unsigned)
{
    return ENOTSUP;
}

int TermiosGetSpeed(int, unsigned&)
{
    return ENOTSUP;
}

#endif
