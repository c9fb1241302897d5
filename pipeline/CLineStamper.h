// CLineStamper: the timestamp that begins each shown line of a window or a capture, in one of three
// formats: the time of day with milliseconds ("14:03:07.123"), ISO 8601 date and time with the zone
// ("2025-01-31T14:03:07.123+01:00"), or the seconds since connecting ("12.345"). A stamp is made from
// the steady clock, which the wall clock cannot turn back, anchored to the wall clock when the port
// connects: the stamps of one connection never go backwards and keep their spacing, whatever the
// system's clock does meanwhile.
//
// Errors: none; a moment before the start counts as the start.
//
// Threads: one thread per stamper (the window's).
#pragma once

#include "records/Types.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

// None puts no stamp into the text; a pipeline with such a stamper still keeps when each line began
// (LineStart), for a host that sends its rows elsewhere with their time.
enum class StampFormat { TimeOfDay, Iso8601, SinceConnect, None };

// The names the profile and the command line use: "time", "iso", "elapsed".
std::optional<StampFormat> ParseStampFormat(std::string_view name);
const char* StampFormatName(StampFormat format);

class CLineStamper {
public:
    using Clock = std::chrono::steady_clock;
    using WallClock = std::chrono::system_clock;

    explicit CLineStamper(StampFormat format = StampFormat::TimeOfDay);

    void SetFormat(StampFormat format)
    {
        m_format = format;
        m_strLast.clear();
    }
    StampFormat Format() const { return m_format; }

    // At connect: the steady clock's `now` is the wall clock's `wall`, and the seconds since connect
    // count from here.
    void Anchor(Clock::time_point now = Clock::now(), WallClock::time_point wall = WallClock::now());
    // At a reconnect: the wall clock is read again; the seconds go on counting from the first connect.
    void Reanchor(Clock::time_point now = Clock::now(), WallClock::time_point wall = WallClock::now());

    // The stamp of the moment `at`.
    CString Stamp(Clock::time_point at);
    // Appends the stamp of `at` and a space: the prefix of a line. Lines stamped with the same moment
    // share one formatting.
    void AppendPrefix(CString& out, Clock::time_point at)
    {
        if (at != m_tLast || m_strLast.empty())
            FormatLast(at);
        out += m_strLast;
    }

private:
    void AppendStamp(CString& out, Clock::time_point at);
    void FormatLast(Clock::time_point at);

    StampFormat m_format;
    Clock::time_point m_steadyAnchor;
    WallClock::time_point m_wallAnchor;
    Clock::time_point m_start;
    // The date and time up to the second of the last stamp: lines in the same second reuse it.
    std::int64_t m_nCachedSecond = INT64_MIN;
    char m_cachedHead[32] {};
    char m_cachedZone[8] {};
    // The last stamp: in a flood, many lines arrive with the same mark.
    Clock::time_point m_tLast;
    CString m_strLast;
};
