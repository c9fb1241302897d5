// When received bytes arrived: the watch thread notes the time of each read from the port, so that a
// window busy for a while still stamps a line with the moment its first byte came in, not the moment
// the window got round to it.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <vector>

// The bytes from `offset` of one read (up to the next mark) arrived at `time`.
struct ByteArrival {
    std::size_t offset;
    std::chrono::steady_clock::time_point time;

    bool operator==(const ByteArrival&) const = default;
};

using ByteArrivals = std::vector<ByteArrival>;

// The arrival of the byte at `offset`: the time of the last mark at or before it (marks are in order
// of their offsets), `fallback` when no mark covers it.
inline std::chrono::steady_clock::time_point ArrivalOf(
    const ByteArrivals& marks, std::size_t offset, std::chrono::steady_clock::time_point fallback)
{
    auto after = std::upper_bound(marks.begin(), marks.end(), offset,
        [](std::size_t at, const ByteArrival& mark) { return at < mark.offset; });
    return after == marks.begin() ? fallback : std::prev(after)->time;
}
