// termios2 / BOTHER access to arbitrary line speeds; the one file that includes the kernel's termios.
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

int TermiosGetSpeed(int, unsigned&)
{
    return ENOTSUP;
}

#endif
