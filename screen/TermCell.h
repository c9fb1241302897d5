// One character cell of the terminal screen as the screen keeper hands it out: the character, its
// colours and the attributes the control draws.
#pragma once

#include <cstdint>

struct CTermCell {
    char32_t ch = U' ';
    std::uint32_t fg = 0; // 0xRRGGBB; ignored while fgDefault is set
    std::uint32_t bg = 0; // 0xRRGGBB; ignored while bgDefault is set
    bool fgDefault = true;
    bool bgDefault = true;
    bool bold = false;
    bool underline = false;
    bool italic = false;
    bool reverse = false;

    bool operator==(const CTermCell&) const = default;
    // Same colours and attributes: cells that can be drawn in one run.
    bool SameStyle(const CTermCell& o) const
    {
        return fg == o.fg && bg == o.bg && fgDefault == o.fgDefault && bgDefault == o.bgDefault
            && bold == o.bold && underline == o.underline && italic == o.italic && reverse == o.reverse;
    }
};
