// Stamps from the anchored steady clock, with the date and time of the current second kept.
#include "pipeline/CLineStamper.h"

#include <charconv>
#include <cstdio>
#include <ctime>

// The match is exact, so "ISO" or an empty name gives nullopt. So does "none", although
// StampFormatName returns it.
std::optional<StampFormat> ParseStampFormat(std::string_view name)
{
    if (name == "time")
        return StampFormat::TimeOfDay;
    if (name == "iso")
        return StampFormat::Iso8601;
    if (name == "elapsed")
        return StampFormat::SinceConnect;
    return std::nullopt;
}

const char* StampFormatName(StampFormat format)
{
    switch (format) {
    case StampFormat::Iso8601:
        return "iso";
    case StampFormat::SinceConnect:
        return "elapsed";
    case StampFormat::None:
        return "none";
    case StampFormat::TimeOfDay:
        break;
    }
    return "time";
}

CLineStamper::CLineStamper(StampFormat format)
    : m_format(format)
{
    Anchor();
}

void CLineStamper::Anchor(Clock::time_point now, WallClock::time_point wall)
{
    Reanchor(now, wall);
    m_start = now;
}

void CLineStamper::Reanchor(Clock::time_point now, WallClock::time_point wall)
{
    m_steadyAnchor = now;
    m_wallAnchor = wall;
    // No moment falls in second INT64_MIN, so the next wall-clock stamp works out date and zone
    // afresh. m_strLast goes too, or AppendPrefix would repeat text made from the old anchor for
    // an unchanged moment.
    m_nCachedSecond = INT64_MIN;
    m_strLast.clear();
}

CString CLineStamper::Stamp(Clock::time_point at)
{
    CString out;
    AppendStamp(out, at);
    return out;
}

// With None, m_strLast stays empty, so AppendPrefix adds nothing, not even the space, and comes
// back here for each line.
void CLineStamper::FormatLast(Clock::time_point at)
{
    m_strLast.clear();
    m_tLast = at;
    if (m_format == StampFormat::None)
        return;
    AppendStamp(m_strLast, at);
    m_strLast.push_back(' ');
}

namespace {

// Needs milli in 0 to 999: 7 gives ".007", while 1000 would put a ':' in the first digit's place.
void AppendMilliseconds(CString& out, int milli)
{
    const char digits[4] = { '.', static_cast<char>('0' + milli / 100),
        static_cast<char>('0' + milli / 10 % 10), static_cast<char>('0' + milli % 10) };
    out.append(digits, 4);
}

} // namespace

void CLineStamper::AppendStamp(CString& out, Clock::time_point at)
{
    // Made by hand rather than by printf: with a stamp on every line, formatting would cost a flood
    // more than all the rest of the stamping.
    using namespace std::chrono;
    if (m_format == StampFormat::None)
        return;
    if (m_format == StampFormat::SinceConnect) {
        const auto ms
            = duration_cast<milliseconds>(at > m_start ? at - m_start : Clock::duration::zero()).count();
        // Room for any 64-bit count. to_chars writes no terminating zero, so the text is appended
        // by its length: 12345 ms gives "12", then ".345".
        char seconds[24];
        const auto end = std::to_chars(seconds, seconds + sizeof seconds, ms / 1000).ptr;
        out.append(seconds, static_cast<std::size_t>(end - seconds));
        AppendMilliseconds(out, static_cast<int>(ms % 1000));
        return;
    }
    const auto wall = m_wallAnchor + duration_cast<WallClock::duration>(at - m_steadyAnchor);
    const std::int64_t ms = duration_cast<milliseconds>(wall.time_since_epoch()).count();
    std::int64_t second = ms / 1000;
    std::int64_t milli = ms % 1000;
    // Division rounds toward zero, so a moment before 1970 leaves a negative remainder: -1 ms
    // gives second 0 and milli -1, corrected to second -1 and milli 999.
    if (milli < 0) {
        milli += 1000;
        --second;
    }
    if (second != m_nCachedSecond) {
        const std::time_t t = static_cast<std::time_t>(second);
        std::tm local {};
        localtime_r(&t, &local);
        std::strftime(m_cachedHead, sizeof m_cachedHead, "%Y-%m-%dT%H:%M:%S", &local);
        // The sign is split off because / and % would each carry it: -12600 s is -210 minutes,
        // printed as '-', then 210 / 60 = 3 and 210 % 60 = 30, so "-03:30".
        const long offset = local.tm_gmtoff / 60;
        const long magnitude = offset < 0 ? -offset : offset;
        std::snprintf(m_cachedZone, sizeof m_cachedZone, "%c%02ld:%02ld", offset < 0 ? '-' : '+',
            magnitude / 60 % 100, magnitude % 60);
        m_nCachedSecond = second;
    }
    // The time of day is the ISO text after its "T".
    if (m_format == StampFormat::Iso8601)
        out.append(m_cachedHead);
    else
        out.append(m_cachedHead + 11);
    AppendMilliseconds(out, static_cast<int>(milli));
    if (m_format == StampFormat::Iso8601)
        out.append(m_cachedZone);
}
