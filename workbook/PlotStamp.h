// Reading back the arrival stamps that a window writes into the first column of its worksheet when it
// stamps lines: the time of day ("14:03:07.123"), ISO 8601 with the zone ("2025-01-31T14:03:07.123+01:00")
// or the seconds since connecting ("12.345"), as a time in seconds for the plot's x axis.
//
// Errors: a text that is none of the three gives StampKind::None and leaves `seconds` alone.
//
// Threads: any; no shared state.
#pragma once

#include <string_view>

enum class StampKind { None, TimeOfDay, Iso8601, Elapsed };

// The kind of stamp `text` is, and its time: seconds since midnight for the time of day, since
// 1970-01-01 UTC for ISO 8601, since connecting for the seconds since connecting.
StampKind ParseStamp(std::string_view text, double& seconds);
