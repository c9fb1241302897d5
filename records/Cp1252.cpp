// Windows-1252 conversions for texts that leave the byte world (JSON, wide strings on file, widgets).
#include "records/Cp1252.h"

namespace {

// Code points of the bytes 0x80 to 0x9F; the unassigned ones keep their own value.
constexpr char32_t kHighTable[32] = { 0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6,
    0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178 };

// Picks the shortest UTF-8 form by the size of the code point: the first byte marks the length and
// each following byte carries six bits. For 0x20AC the third branch gives 0xE2, 0x82, 0xAC.
void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

} // namespace

char32_t Cp1252ToUnicode(unsigned char byte)
{
    if (byte >= 0x80 && byte < 0xA0)
        return kHighTable[byte - 0x80];
    return byte;
}

// The inverse of Cp1252ToUnicode: values that both sides share come back at once, the others are
// looked up in the same table, so the two directions cannot drift apart.
int UnicodeToCp1252(char32_t codePoint)
{
    if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF))
        return static_cast<int>(codePoint);
    // Code points 0x80 to 0x9F come here too: 0x81 is found at index 1 and gives byte 0x81, while
    // 0x80 is not in the table and gives -1.
    for (int i = 0; i < 32; ++i) {
        if (kHighTable[i] == codePoint)
            return 0x80 + i;
    }
    return -1;
}

std::string Cp1252ToUtf8(std::string_view bytes)
{
    std::string out;
    // A lower bound only, since one byte can become up to three.
    out.reserve(bytes.size());
    for (unsigned char c : bytes)
        AppendUtf8(out, Cp1252ToUnicode(c));
    return out;
}

std::string Utf8ToCp1252(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        int extra = lead < 0x80   ? 0
            : (lead >> 5) == 0x6  ? 1
            : (lead >> 4) == 0xE  ? 2
            : (lead >> 3) == 0x1E ? 3
                                  : -1;
        char32_t cp = extra == 0 ? lead
            : extra == 1         ? (lead & 0x1F)
            : extra == 2         ? (lead & 0x0F)
                                 : (lead & 0x07);
        // i + extra is the index of the character's last byte, so a sequence cut off by the end of
        // the text is refused before the loop reads beyond it.
        bool ok = extra >= 0 && i + extra < utf8.size();
        for (int k = 1; ok && k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(utf8[i + k]);
            if ((next & 0xC0) != 0x80)
                ok = false;
            else
                cp = (cp << 6) | (next & 0x3F);
        }
        if (!ok) {
            out.push_back('?');
            ++i;
            continue;
        }
        const int byte = UnicodeToCp1252(cp);
        out.push_back(byte < 0 ? '?' : static_cast<char>(byte));
        i += extra + 1;
    }
    return out;
}
