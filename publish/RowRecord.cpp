// Varint-coded header and row records of the outbox.
#include "publish/RowRecord.h"

namespace {

// Packs the outbox's header and row bodies into compact bytes and unpacks them again. A body
// starts with a kind letter, which the decoders check first; numbers follow as varints and header
// texts with a varint length before them. The Get helpers cut what they read off the front of the
// view, so fields must be read in the order they were written.
constexpr char kHeaderKind = 'H';
constexpr char kRowKind = 'R';

void PutVarint(std::string& out, std::uint64_t v)
{
    // Seven bits a byte, lowest first, the top bit meaning that more follow: 300 becomes AC 02.
    while (v >= 0x80) {
        out += static_cast<char>((v & 0x7F) | 0x80);
        v >>= 7;
    }
    out += static_cast<char>(v);
}

bool GetVarint(std::string_view& in, std::uint64_t& v)
{
    v = 0;
    // Ten bytes at most, enough for 64 bits; input that ends before a byte with a clear top bit
    // gives false.
    for (int shift = 0; shift < 64 && !in.empty(); shift += 7) {
        const auto b = static_cast<unsigned char>(in.front());
        in.remove_prefix(1);
        v |= static_cast<std::uint64_t>(b & 0x7F) << shift;
        if (!(b & 0x80))
            return true;
    }
    return false;
}

void PutText(std::string& out, std::string_view text)
{
    PutVarint(out, text.size());
    out.append(text);
}

bool GetText(std::string_view& in, std::string& text)
{
    std::uint64_t n = 0;
    // The length is checked against the bytes left before anything is copied, so a damaged length
    // cannot cause a large allocation.
    if (!GetVarint(in, n) || n > in.size())
        return false;
    text.assign(in.substr(0, n));
    in.remove_prefix(n);
    return true;
}

} // namespace

std::string EncodeRowHeader(const RowHeader& header)
{
    std::string out(1, kHeaderKind);
    PutText(out, header.run);
    PutText(out, header.driver);
    PutText(out, header.file);
    PutText(out, header.topic);
    return out;
}

bool DecodeRowHeader(std::string_view in, RowHeader& header)
{
    if (in.empty() || in.front() != kHeaderKind)
        return false;
    in.remove_prefix(1);
    // On false, fields decoded before the failure have already been overwritten.
    return GetText(in, header.run) && GetText(in, header.driver) && GetText(in, header.file)
        && GetText(in, header.topic);
}

void AppendRowRecord(
    std::string& out, std::uint64_t seq, std::uint64_t row, std::int64_t unixMs, std::string_view text)
{
    out += kRowKind;
    PutVarint(out, seq);
    PutVarint(out, row);
    // Zigzag: a time before 1970 stays short too.
    PutVarint(out, (static_cast<std::uint64_t>(unixMs) << 1) ^ static_cast<std::uint64_t>(unixMs >> 63));
    out.append(text);
}

bool DecodeRowRecord(std::string_view in, RowRecord& record)
{
    if (in.empty() || in.front() != kRowKind)
        return false;
    in.remove_prefix(1);
    std::uint64_t ms = 0;
    if (!GetVarint(in, record.seq) || !GetVarint(in, record.row) || !GetVarint(in, ms))
        return false;
    // Undoes the zigzag: 2 gives 1, and 1 gives 0 ^ -1 = -1.
    record.unixMs = static_cast<std::int64_t>(ms >> 1) ^ -static_cast<std::int64_t>(ms & 1);
    // The text carries no length; it is whatever follows the three numbers, so a new field must go
    // before it.
    record.text = in;
    return true;
}
