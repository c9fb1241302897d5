// The message of one worksheet row: one JSON object in UTF-8,
//   {"driver":"Balance","file":"Balance.tbb","run":"...","seq":1,"row":1,
//    "time":"2025-01-31T14:03:07.123+01:00","cells":[12.5,"g"],"text":"12.5\tg"}
// `run` names the run that made the message and `seq` counts its messages from 1, so a consumer can
// drop a message it already has (QoS 1 may deliver one twice). Cells that the .xlsx stores as numbers
// (sheet/CellNumber: 12.5, 12,5, -3, 1.5e-3) are JSON numbers, the others strings; `text` is the row
// as the output string held it, its cells joined by TAB, without the line end. Driver texts are
// Windows-1252 and become UTF-8.
//
// Errors: none; every byte has a character.
#pragma once

#include "records/Types.h"

#include <cstdint>
#include <string>
#include <string_view>

// What every message of one run shares.
struct RowSource {
    std::string driver; // the driver's name (Windows-1252)
    std::string file; // its file name (Windows-1252)
    std::string run; // NewRunId()
};

// `text` is the row: its cells joined by TAB.
std::string RowMessageJson(const RowSource& source, std::uint64_t seq, std::uint64_t row,
    std::string_view time, std::string_view text);

// Milliseconds since 1970 as ISO 8601 local time with the offset: 2025-01-31T14:03:07.123+01:00.
std::string IsoTime(std::int64_t unixMs);

// A new random id for a run, as a UUID (version 4).
std::string NewRunId();

// Appends `text` (Windows-1252) as a JSON string, quotes included.
void AppendJsonString(std::string& out, std::string_view text);
