// Stamps from the anchored steady clock, with the date and time of the current second kept.
#include "pipeline/CLineStamper.h"

#include <cstdio>
#include <ctime>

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
    m_nCachedSecond = INT64_MIN;
}

CString CLineStamper::Stamp(Clock::time_point at)
{
    CString out;
    AppendStamp(out, at);
    return out;
}

void CLineStamper::AppendPrefix(CString& out, Clock::time_point at)
{
    AppendStamp(out, at);
    out.push_back(' ');
}

void CLineStamper::AppendStamp(CString& out, Clock::time_point at)
{
    using namespace std::chrono;
    char text[64];
    if (m_format == StampFormat::SinceConnect) {
        const auto ms
            = duration_cast<milliseconds>(at > m_start ? at - m_start : Clock::duration::zero()).count();
        const int n = std::snprintf(text, sizeof text, "%lld.%03lld", static_cast<long long>(ms / 1000),
            static_cast<long long>(ms % 1000));
        out.append(text, static_cast<std::size_t>(n));
        return;
    }
    const auto wall = m_wallAnchor + duration_cast<WallClock::duration>(at - m_steadyAnchor);
    const std::int64_t ms = duration_cast<milliseconds>(wall.time_since_epoch()).count();
    std::int64_t second = ms / 1000;
    std::int64_t milli = ms % 1000;
    if (milli < 0) {
        milli += 1000;
        --second;
    }
    if (second != m_nCachedSecond) {
        const std::time_t t = static_cast<std::time_t>(second);
        std::tm local {};
        localtime_r(&t, &local);
        std::strftime(m_cachedHead, sizeof m_cachedHead, "%Y-%m-%dT%H:%M:%S", &local);
        const long offset = local.tm_gmtoff / 60;
        const long hours = (offset < 0 ? -offset : offset) / 60;
        const long minutes = (offset < 0 ? -offset : offset) % 60;
        std::snprintf(
            m_cachedZone, sizeof m_cachedZone, "%c%02ld:%02ld", offset < 0 ? '-' : '+', hours % 100, minutes);
        m_nCachedSecond = second;
    }
    // The time of day is the ISO text after its "T".
    const char* head = m_format == StampFormat::Iso8601 ? m_cachedHead : m_cachedHead + 11;
    const int n = std::snprintf(text, sizeof text, "%s.%03d%s", head, static_cast<int>(milli),
        m_format == StampFormat::Iso8601 ? m_cachedZone : "");
    out.append(text, static_cast<std::size_t>(n));
}
