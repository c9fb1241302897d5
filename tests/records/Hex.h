// Hex notation for byte tables in the tests: "FF FF 00 4B" and back.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

// FromHex joins hex digits of either case in pairs and skips other characters, so spacing is free.
// ToHex writes uppercase pairs with single spaces, which FromHex turns back into the same bytes.
inline std::string FromHex(std::string_view hex)
{
    std::string bytes;
    int high = -1;
    for (char c : hex) {
        int v = (c >= '0' && c <= '9') ? c - '0'
            : (c >= 'A' && c <= 'F')   ? c - 'A' + 10
            : (c >= 'a' && c <= 'f')   ? c - 'a' + 10
                                       : -1;
        if (v < 0)
            continue;
        // A negative high means no digit is waiting. "4B" gives 4 * 16 + 11 = 75; an unpaired last
        // digit is dropped.
        if (high < 0) {
            high = v;
        } else {
            bytes.push_back(static_cast<char>(high * 16 + v));
            high = -1;
        }
    }
    return bytes;
}

inline std::string ToHex(std::string_view bytes)
{
    std::string hex;
    char buffer[4];
    // Unsigned, so byte FF prints as two digits instead of a sign-extended negative number.
    for (unsigned char c : bytes) {
        std::snprintf(buffer, sizeof buffer, "%02X ", c);
        hex += buffer;
    }
    if (!hex.empty())
        hex.pop_back();
    return hex;
}
