// Bytes a device may send that libvterm 0.1.4 alone hangs or crashes on, or that could make a screen keep
// what it is sent, for the tests of the screen, the control and the terminal window.
#pragma once

#include <string>
#include <vector>

namespace vtest {

// Huge counts and coordinates, too many parameters, strings that never end, every byte value, and
// switches of the screen's width and mode.
inline std::vector<std::string> HostileInputs()
{
    std::string everyByte;
    for (int b = 0; b < 256; ++b)
        everyByte += static_cast<char>(b);
    std::string manyArguments = "\x1b[1";
    for (int i = 0; i < 299; ++i)
        manyArguments += ";1";
    const std::string string100k(100000, 'x');
    std::string columnSwitches;
    for (int i = 0; i < 40; ++i)
        columnSwitches += "x\x1b[?3hy\x1b[?3l\x1b[?2l\x1bY\x7f\x7f\x1b<";
    return {
        "\x1b[b",
        "a\x1b[999999999b",
        "\x1b[" + std::string(21, ';') + "m",
        manyArguments + "H",
        "\x1b[" + std::string(100000, '9') + "m",
        "\x1b[4294967296A\x1b[99999999;99999999H\x1b[65535S\x1b[65535T\x1b[65535L\x1b[65535M\x1b[65535@"
        "\x1b[65535P\x1b[65535X\x1b[65535I\x1b[65535Z\x1b[65535E\x1b[65535F\x1b[65535d\x1b[65535`",
        "\x1bP" + string100k,
        "\x1b]0;" + string100k,
        "\x1b_" + string100k,
        "\x1b^" + string100k,
        "\x1bX" + string100k,
        "\x1bP$q\"p\x1b\\\x1bP$qm\x1b\\\x1bP$qr\x1b\\",
        everyByte + everyByte,
        columnSwitches,
        "\x1b#8\x1b#6" + std::string(200, 'W') + "\x1b#3\x1b[99;99H\x1b#4\x1b[65535@",
        "\x1b[?69h\x1b[5;10s\x1b[3;4r\x1b[?6h\x1b[99L\x1b[99M\x1b[?69l",
        "\x1b[?1049h\x1b[?1049h\x1b[2;3r\x1b"
        "7\x1b[?1049l\x1b[?47h\x1b"
        "8\x1b[?47l\x1b"
        "c",
    };
}

} // namespace vtest
