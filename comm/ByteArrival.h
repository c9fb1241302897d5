// When received bytes arrived: the watch thread notes the time of each read from the port, so that a
// window busy for a while still stamps a line with the moment its first byte came in, not the moment
// the window got round to it.
#pragma once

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
