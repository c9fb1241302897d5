// Line settings through termios2 / BOTHER: every speed (14400 baud and the like too) in the same call
// as the flags.
//
// The kernel's <linux/termios.h> clashes with glibc's <termios.h>, so this pair of functions is the only
// place that includes it; everything else uses glibc's termios.
#pragma once

// Sets input and output speed of the open tty fd to rate bits per second, leaving every other setting
// as it is. Returns 0 or the errno of the failing call (ENOTSUP when the kernel headers lack termios2).
int TermiosSetCustomSpeed(int fd, unsigned rate);

// Reads the output speed of fd in bits per second, whatever way it was set. 0 or an errno.
int TermiosGetSpeed(int fd, unsigned& rate);

// Hands the flag words, line discipline and control characters of a termios (glibc's layout: cc holds
// ccCount entries indexed by VMIN, VTIME, ...) to the kernel in one TCSETS2 call with the line speed
// rate, and returns the kernel's result: 0 or its errno (ENOTSUP when the kernel headers lack termios2).
// Unlike glibc's tcsetattr, no read-back turns settings the tty keeps otherwise into EINVAL.
int TermiosSetLine(int fd, unsigned iflag, unsigned oflag, unsigned cflag, unsigned lflag, unsigned char line,
    const unsigned char* cc, unsigned ccCount, unsigned rate);
