// A raw pseudo-terminal pair for the benchmarks, blocking on both sides (their writer and reader threads
// rely on that, unlike the non-blocking master of the tests' fixture).
#pragma once

#include <pty.h>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace bench {

struct Pty {
    int master = -1;
    int slave = -1;
    std::string path;

    Pty()
    {
        termios raw {};
        cfmakeraw(&raw);
        raw.c_cflag |= CLOCAL | CREAD;
        char name[256] = {};
        if (openpty(&master, &slave, name, &raw, nullptr) == 0)
            path = name;
    }
    ~Pty()
    {
        if (master >= 0)
            close(master);
        if (slave >= 0)
            close(slave);
    }
};

} // namespace bench
