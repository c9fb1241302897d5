// How a row waits in the outbox: the segment's header holds what a run's rows share (run, driver, file,
// topic), a record the row's own part (seq, row, the arrival in milliseconds since 1970, the row's text).
// The JSON message is made from them when the row is sent, on the publisher's thread, so a flood costs
// the host's thread only a few bytes a row.
//
// Errors: the decoders return false on a body that does not hold what they expect (the outbox's CRC has
// passed it, so that means a foreign or newer file).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct RowHeader {
    std::string run;
    std::string driver; // Windows-1252
    std::string file; // Windows-1252
    std::string topic;
};

struct RowRecord {
    std::uint64_t seq = 0;
    std::uint64_t row = 0;
    std::int64_t unixMs = 0;
    std::string_view text; // the cells joined by TAB, Windows-1252; points into the decoded body
};

std::string EncodeRowHeader(const RowHeader& header);
bool DecodeRowHeader(std::string_view body, RowHeader& header);

// Appends the record's body to `out`.
void AppendRowRecord(
    std::string& out, std::uint64_t seq, std::uint64_t row, std::int64_t unixMs, std::string_view text);
bool DecodeRowRecord(std::string_view body, RowRecord& record);
