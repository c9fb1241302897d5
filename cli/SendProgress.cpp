// The progress of a file sent by vantrix-cli: the text of one state and when it is shown.
#include "cli/SendProgress.h"

#include <algorithm>
#include <cstdio>

namespace cli {

// Rate-limits and formats the progress of one file at a time. Start sets the path, length and
// clock origin that later calls rely on, Update shows a state when it is due, and Finish shows the
// last one whatever the interval. Terminal lines stay open between calls, so Break must run before
// other output goes to the same terminal.
CSendProgress::CSendProgress(std::ostream& out, Style style, Now now)
    : m_out(out)
    , m_style(style)
    , m_now(std::move(now))
{
}

std::string CSendProgress::Text(const std::string& path, std::uint64_t sent, std::uint64_t length,
    Clock::duration elapsed, const std::string& kind)
{
    // Integer division rounds down: 1234567 of 2734567 gives 45. A length of 0 counts as 100,
    // which also avoids dividing by zero, and more bytes than the length stay at 100.
    const std::uint64_t percent = length > 0 ? std::min<std::uint64_t>(100, sent * 100 / length) : 100;
    const double secondsTaken = std::max(0.0, std::chrono::duration<double>(elapsed).count());
    const double rate = secondsTaken > 0 ? static_cast<double>(sent) / secondsTaken : 0.0;
    char rateText[32];
    if (secondsTaken <= 0)
        std::snprintf(rateText, sizeof rateText, "- B/s");
    else if (rate >= 1e6)
        std::snprintf(rateText, sizeof rateText, "%.1f MB/s", rate / 1e6);
    else if (rate >= 1e3)
        std::snprintf(rateText, sizeof rateText, "%.1f kB/s", rate / 1e3);
    else
        std::snprintf(rateText, sizeof rateText, "%.0f B/s", rate);
    const auto seconds = static_cast<long long>(secondsTaken);
    char clock[32];
    // Whole seconds, rounded down: 3725 gives 01:02:05.
    std::snprintf(
        clock, sizeof clock, "%02lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
    if (!kind.empty())
        return "Sending " + path + " (" + kind + ")  " + std::to_string(sent) + " bytes  " + rateText + "  "
            + clock;
    return "Sending file " + path + "  " + std::to_string(percent) + "%  " + std::to_string(sent) + " of "
        + std::to_string(length) + " bytes  " + rateText + "  " + clock;
}

void CSendProgress::Start(const std::string& path, std::uint64_t length, const std::string& kind)
{
    Break();
    m_strPath = path;
    m_nLength = length;
    m_strKind = kind;
    // Both times start equal, so the first interval of the Lines style counts from here.
    m_start = m_lastShown = m_now();
    m_bShown = false;
}

void CSendProgress::Show(std::uint64_t sent, Clock::time_point now)
{
    const std::string text = Text(m_strPath, sent, m_nLength, now - m_start, m_strKind);
    // With 60 characters shown before and 57 now, 3 spaces wipe the leftover end.
    if (m_style == Style::Terminal) {
        // Spaces over the end of a longer line shown before.
        const std::size_t pad = m_nShownWidth > text.size() ? m_nShownWidth - text.size() : 0;
        m_out << '\r' << text << std::string(pad, ' ') << std::flush;
        m_nShownWidth = text.size();
        m_bLineOpen = true;
    } else {
        m_out << text << '\n' << std::flush;
    }
    m_lastShown = now;
    m_bShown = true;
}

void CSendProgress::Update(std::uint64_t sent)
{
    if (m_style == Style::Quiet)
        return;
    const Clock::time_point now = m_now();
    // A file line waits a whole interval from the start: a short file gets its end line only.
    const auto interval = m_style == Style::Terminal ? std::chrono::milliseconds(kTerminalInterval)
                                                     : std::chrono::milliseconds(kLineInterval);
    // The first state appears at once on a terminal, without waiting for the interval.
    if (m_style == Style::Terminal && !m_bShown) {
        Show(sent, now);
        return;
    }
    if (now - m_lastShown >= interval)
        Show(sent, now);
}

void CSendProgress::Finish(std::uint64_t sent)
{
    if (m_style == Style::Quiet)
        return;
    Show(sent, m_now());
    Break();
}

void CSendProgress::Break()
{
    if (m_bLineOpen)
        m_out << '\n' << std::flush;
    // The width goes back to 0 because the next text begins on a fresh line with nothing to wipe.
    m_bLineOpen = false;
    m_nShownWidth = 0;
}

} // namespace cli
