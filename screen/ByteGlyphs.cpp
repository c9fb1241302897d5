// The byte translations of the ANSI, VT100, TTY and None emulations.
#include "screen/ByteGlyphs.h"

#include "records/CControlCode.h"
#include "records/Cp1252.h"

#include <array>

namespace {

// Bright black, the grey of the control names, and back to the default colour.
constexpr const char* kDimOn = "\x1b[90m";
// Code 39 resets the foreground colour only, so a background colour or other attribute in force
// stays.
constexpr const char* kDimOff = "\x1b[39m";

// UTF-8 of the glyph of every byte, built once.
struct GlyphTable {
    std::array<std::string, 256> utf8;
    GlyphTable()
    {
        for (int b = 0; b < 256; ++b) {
            char32_t c = Cp1252ToUnicode(static_cast<unsigned char>(b));
            // Control bytes move to the Control Pictures block, so 0x1B becomes U+241B. The last
            // branch tests the code point and not the byte: 0x80 is the euro sign, U+20AC, and
            // stays as it is.
            if (b < 0x20)
                c = 0x2400 + static_cast<char32_t>(b);
            else if (b == 0x7F)
                c = 0x2421;
            else if (c >= 0x80 && c < 0xA0) // unassigned in Windows-1252: a C1 control would act
                c = 0xFFFD;
            AppendUtf8(c, utf8[static_cast<std::size_t>(b)]);
        }
    }
};

const GlyphTable& Glyphs()
{
    // Built on the first call; the language makes that initialisation happen once even when
    // threads race to it.
    static const GlyphTable table;
    return table;
}

bool ActsOnTty(unsigned char b)
{
    return b == '\r' || b == '\n' || b == '\b' || b == '\t' || b == '\a';
}

} // namespace

void AppendUtf8(char32_t c, std::string& out)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // Three bytes carry 4, 6 and 6 bits: U+20AC becomes 0xE2 0x82 0xAC.
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

void AppendByteGlyph(unsigned char byte, std::string& out)
{
    out += Glyphs().utf8[byte];
}

void TranslateAnsiBytes(std::string_view in, std::string& out)
{
    const auto& table = Glyphs().utf8;
    // A lower bound only, as each byte from 0x80 up grows to two or three bytes.
    out.reserve(out.size() + in.size());
    // Start of the stretch not yet copied. For "A", 0xE9, "B" the loop copies "A", adds the glyph
    // and moves the start to 2; the append after the loop brings the "B".
    std::size_t run = 0;
    for (std::size_t i = 0; i < in.size(); ++i) {
        const auto b = static_cast<unsigned char>(in[i]);
        if (b < 0x80)
            continue;
        out.append(in.data() + run, i - run);
        out += table[b];
        run = i + 1;
    }
    out.append(in.data() + run, in.size() - run);
}

void TranslateTtyBytes(std::string_view in, std::string& out)
{
    const auto& table = Glyphs().utf8;
    out.reserve(out.size() + in.size());
    for (char ch : in) {
        const auto b = static_cast<unsigned char>(ch);
        // A control byte that does not act matches no branch and is dropped. Without its ESC, a
        // colour sequence is no longer one: ESC [ 3 1 m shows as the text "[31m".
        if (b >= 0x20 && b < 0x7F)
            out += ch;
        else if (b >= 0x80)
            out += table[b];
        else if (ActsOnTty(b))
            out += ch;
    }
}

void TranslateNoneBytes(std::string_view in, std::string& out)
{
    const auto& table = Glyphs().utf8;
    out.reserve(out.size() + in.size());
    bool dim = false; // a run of control names is drawn in one dimmed stretch
    for (char ch : in) {
        const auto b = static_cast<unsigned char>(ch);
        const bool control = b < 0x20 || b == 0x7F;
        // Colour sequences are written only where the kind of byte changes: "A", CR, LF, "B" gives
        // "A", grey on, "<CR><LF>", grey off, "B".
        if (control != dim) {
            out += control ? kDimOn : kDimOff;
            dim = control;
        }
        if (b >= 0x20 && b < 0x7F)
            out += ch;
        else if (control)
            out += b == 0x7F ? std::string("<DEL>") : "<" + CControlCode::GetCodeName(b) + ">";
        else
            out += table[b];
    }
    // Each call starts with dim false, so a grey stretch still open here must be closed or it
    // would colour the text of the next call.
    if (dim)
        out += kDimOff;
}
