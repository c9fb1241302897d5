// Line speeds outside the termios table (14400 baud and the like) through termios2 / BOTHER.
//
// The kernel's <linux/termios.h> clashes with glibc's <termios.h>, so this pair of functions is the only
// place that includes it; everything else uses glibc's termios.
#pragma once

// Sets input and output speed of the open tty fd to rate bits per second, leaving every other setting
// as it is. Returns 0 or the errno of the failing call (ENOTSUP when the kernel headers lack termios2).
int TermiosSetCustomSpeed(int fd, unsigned rate);

// Reads the output speed of fd in bits per second, whatever way it was set. 0 or an errno.
int TermiosGetSpeed(int fd, unsigned& rate);
