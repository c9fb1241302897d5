// JSON of a worksheet row, written by hand: a flood makes a message per row.
#include "publish/RowMessage.h"

#include "records/Cp1252.h"
#include "sheet/CellNumber.h"

#include <charconv>
#include <cstdio>
#include <random>
#include <sys/random.h>

namespace {

void AppendNumber(std::string& out, std::uint64_t value)
{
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

void AppendJsonString(std::string& out, std::string_view text)
{
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    for (const char ch : text) {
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

std::string RowMessageJson(const RowSource& source, std::uint64_t seq, std::uint64_t row, std::string_view time,
    const std::vector<CString>& cells)
{
    std::string out;
    out.reserve(96 + source.driver.size() + source.file.size() + time.size() + cells.size() * 24);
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
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (i > 0)
            out += ',';
        double value = 0;
        if (ParseCellNumber(cells[i], value))
            AppendDouble(out, value);
        else
            AppendJsonString(out, cells[i]);
    }
    out += "],\"text\":";
    std::string text;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (i > 0)
            text += '\t';
        text += cells[i];
    }
    AppendJsonString(out, text);
    out += '}';
    return out;
}

std::string NewRunId()
{
    unsigned char bytes[16];
    std::size_t got = 0;
    while (got < sizeof bytes) {
        const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    if (got < sizeof bytes) {
        // No kernel randomness (a very old kernel): the standard engine, seeded as well as it can be.
        std::random_device device;
        std::mt19937_64 engine((static_cast<std::uint64_t>(device()) << 32) ^ device());
        for (unsigned char& b : bytes)
            b = static_cast<unsigned char>(engine());
    }
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
    char text[40];
    std::snprintf(text, sizeof text, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x",
        bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9],
        bytes[10], bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return text;
}
