// What every driver-file fuzzer checks: reading any bytes ends cleanly, and what was read writes out
// in a form that reads back to the very same bytes.
#pragma once

#include "records/DriverFiles.h"

#include <cstdint>
#include <cstdlib>

template <class... Records> void FuzzRecords(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::string first;
    {
        auto records = std::tuple<Records...> {};
        std::apply([&](auto&... r) { LoadRecords(input, r...); }, records);
        first = std::apply([&](auto&... r) { return StoreRecords(r...); }, records);
    }
    auto again = std::tuple<Records...> {};
    const bool whole = std::apply([&](auto&... r) { return LoadRecords(first, r...); }, again);
    const std::string second = std::apply([&](auto&... r) { return StoreRecords(r...); }, again);
    if (!whole || second != first)
        std::abort();
}
