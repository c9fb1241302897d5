// JSON of a worksheet row, written by hand: a flood makes a message per row.
#include "publish/RowMessage.h"

#include "records/Cp1252.h"
#include "sheet/CellNumber.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <random>
#include <sys/random.h>

namespace {

void AppendNumber(std::string& out, std::uint64_t value)
{
    // A 64-bit value has at most 20 digits, so the buffer always suffices. to_chars writes no
    // terminator; the length comes from its end pointer.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, static_cast<std::size_t>(end - digits));
}

// The shortest text that reads back as the same double; to_chars never writes a form JSON lacks
// (no leading "+", no "inf": the cell rule takes finite numbers only).
void AppendDouble(std::string& out, double value)
{
    char digits[32];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, static_cast<std::size_t>(end - digits));
}

} // namespace

// Goes byte by byte, since a Windows-1252 character is one byte, and appends to what `out` already
// holds.
void AppendJsonString(std::string& out, std::string_view text)
{
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    for (const char ch : text) {
        // Where char is signed, a byte from 0x80 up would be negative and pass the tests below as
        // a control character.
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\n':
            out += "\\n";
            break;
        default:
            if (c < 0x20) {
                out += "\\u00";
                out += kHex[c >> 4];
                out += kHex[c & 15];
            } else if (c < 0x80) {
                out += ch;
            } else {
                out += Cp1252ToUtf8(std::string_view(&ch, 1));
            }
        }
    }
    out += '"';
}

std::string RowMessageJson(const RowSource& source, std::uint64_t seq, std::uint64_t row,
    std::string_view time, std::string_view text)
{
    std::string out;
    // The text counts twice because it is written twice, split into cells and whole. This is only
    // an estimate; escapes may make the string grow further.
    out.reserve(112 + source.driver.size() + source.file.size() + time.size() + text.size() * 2);
    out += "{\"driver\":";
    AppendJsonString(out, source.driver);
    out += ",\"file\":";
    AppendJsonString(out, source.file);
    out += ",\"run\":";
    AppendJsonString(out, source.run);
    out += ",\"seq\":";
    AppendNumber(out, seq);
    out += ",\"row\":";
    AppendNumber(out, row);
    out += ",\"time\":";
    AppendJsonString(out, time);
    out += ",\"cells\":[";
    // The cells are the row's text between TABs; an empty row has none.
    for (std::size_t at = 0; !text.empty() && at <= text.size();) {
        // The last cell ends at the text's end, which puts `at` one past the size and stops the
        // loop. After a trailing TAB `at` equals the size, so "a\t" still gives its second, empty
        // cell.
        const std::size_t tab = std::min(text.find('\t', at), text.size());
        const std::string_view cell = text.substr(at, tab - at);
        if (at > 0)
            out += ',';
        double value = 0;
        if (ParseCellNumber(cell, value))
            AppendDouble(out, value);
        else
            AppendJsonString(out, cell);
        at = tab + 1;
    }
    out += "],\"text\":";
    AppendJsonString(out, text);
    out += '}';
    return out;
}

std::string IsoTime(std::int64_t unixMs)
{
    std::int64_t second = unixMs / 1000;
    std::int64_t milli = unixMs % 1000;
    // Division truncates towards zero, so a time before 1970 leaves a negative remainder: -1 ms
    // gives second 0 and milli -1, corrected to second -1 and milli 999.
    if (milli < 0) {
        milli += 1000;
        --second;
    }
    const std::time_t t = static_cast<std::time_t>(second);
    std::tm local {};
    localtime_r(&t, &local);
    char head[32];
    std::strftime(head, sizeof head, "%Y-%m-%dT%H:%M:%S", &local);
    // tm_gmtoff is in seconds east of UTC. The sign is split off before hours and minutes are
    // taken, or both would come out negative: -12600 s is -210 min, printed as -03:30.
    const long offset = local.tm_gmtoff / 60;
    const long magnitude = offset < 0 ? -offset : offset;
    char text[48];
    std::snprintf(text, sizeof text, "%s.%03d%c%02ld:%02ld", head, static_cast<int>(milli),
        offset < 0 ? '-' : '+', magnitude / 60 % 100, magnitude % 60);
    return text;
}

std::string NewRunId()
{
    unsigned char bytes[16];
    std::size_t got = 0;
    // getrandom may give fewer bytes than asked for, so the loop continues behind those it has.
    while (got < sizeof bytes) {
        const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    if (got < sizeof bytes) {
        // No kernel randomness (a very old kernel): the standard engine, seeded as well as it can be.
        std::random_device device;
        // The device yields 32 bits a call, so two calls fill the 64-bit seed. The loop then
        // overwrites all 16 bytes, including any the kernel gave.
        std::mt19937_64 engine((static_cast<std::uint64_t>(device()) << 32) ^ device());
        for (unsigned char& b : bytes)
            b = static_cast<unsigned char>(engine());
    }
    // A version 4 UUID fixes six bits: the high half of byte 6 is 4, and the top two bits of byte
    // 8 are 10. So 0xFF becomes 0x4F and 0xBF; the other 122 bits stay random.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
    char text[40];
    std::snprintf(text, sizeof text, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x",
        bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9],
        bytes[10], bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return text;
}
