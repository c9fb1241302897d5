// The progress of vantrix-cli send on an injected clock: how often each style shows a state, what one
// state says, and the line ends a caller reading standard error sees.
#include "cli/SendProgress.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace {

using cli::CSendProgress;
using namespace std::chrono_literals;

class FakeClock {
public:
    CSendProgress::Clock::time_point Now() const { return m_now; }
    void Advance(std::chrono::milliseconds step) { m_now += step; }

private:
    CSendProgress::Clock::time_point m_now {};
};

struct Shown {
    std::size_t rewrites; // '\r' in the output
    std::size_t lines; // '\n' in the output
};

// A 10 MB file, a progress message every 10 ms for 5.005 s, then its end.
Shown SendTenMegabytes(CSendProgress::Style style, std::string* text = nullptr)
{
    std::ostringstream out;
    FakeClock clock;
    CSendProgress progress(out, style, [&] { return clock.Now(); });
    progress.Start("f.bin", 10'000'000);
    std::uint64_t sent = 0;
    for (int i = 0; i < 500; ++i) {
        clock.Advance(10ms);
        sent += 20'000;
        progress.Update(sent);
    }
    clock.Advance(5ms);
    progress.Finish(sent);
    const std::string s = out.str();
    if (text)
        *text = s;
    return { static_cast<std::size_t>(std::count(s.begin(), s.end(), '\r')),
        static_cast<std::size_t>(std::count(s.begin(), s.end(), '\n')) };
}

TEST(SendProgress, EachStyleShowsAsOftenAsItMay)
{
    struct Row {
        CSendProgress::Style style;
        std::size_t rewrites, lines;
    };
    // On a terminal: the first message, then one every 100 ms (50 in 5 s), and the end; the one line
    // ended once. Into a file: at 2 s and 4 s, and the end. Quiet: nothing at all.
    const Row rows[] = {
        { CSendProgress::Style::Terminal, 1 + 49 + 1, 1 },
        { CSendProgress::Style::Lines, 0, 3 },
        { CSendProgress::Style::Quiet, 0, 0 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.style));
        const Shown shown = SendTenMegabytes(row.style);
        EXPECT_EQ(shown.rewrites, row.rewrites);
        EXPECT_EQ(shown.lines, row.lines);
    }
    std::string lines;
    SendTenMegabytes(CSendProgress::Style::Lines, &lines);
    EXPECT_EQ(lines.substr(0, lines.find('\n')),
        "Sending file f.bin  40%  4000000 of 10000000 bytes  2.0 MB/s  00:00:02");
    EXPECT_NE(lines.find("100%  10000000 of 10000000 bytes  2.0 MB/s  00:00:05\n"), std::string::npos)
        << lines;
}

TEST(SendProgress, TheTextOfOneState)
{
    EXPECT_EQ(CSendProgress::Text("a", 0, 0, 0ms), "Sending file a  100%  0 of 0 bytes  - B/s  00:00:00");
    EXPECT_EQ(
        CSendProgress::Text("a", 512, 2048, 2s), "Sending file a  25%  512 of 2048 bytes  256 B/s  00:00:02");
    EXPECT_EQ(CSendProgress::Text("a", 1'500'000, 3'000'000, 3661s),
        "Sending file a  50%  1500000 of 3000000 bytes  410 B/s  01:01:01");
    EXPECT_EQ(CSendProgress::Text("a", 12'345, 100'000, 1s),
        "Sending file a  12%  12345 of 100000 bytes  12.3 kB/s  00:00:01");
}

// A shorter state rewritten over a longer one leaves nothing of the longer behind; a message after it
// starts on a line of its own.
TEST(SendProgress, ARewrittenLineIsClearedAndEndedBeforeAMessage)
{
    std::ostringstream out;
    FakeClock clock;
    CSendProgress progress(out, CSendProgress::Style::Terminal, [&] { return clock.Now(); });
    progress.Start("f", 100'000);
    clock.Advance(1000ms);
    progress.Update(100'000); // "100%  100000 of 100000 bytes  100.0 kB/s"
    clock.Advance(1000ms);
    progress.Update(10); // far shorter
    const std::string s = out.str();
    const std::string first = s.substr(1, s.find('\r', 1) - 1);
    const std::string second = s.substr(s.find('\r', 1) + 1);
    EXPECT_EQ(second.size(), first.size()) << s;
    progress.Break();
    progress.Break(); // nothing more to end
    const std::string ended = out.str();
    EXPECT_EQ(ended.back(), '\n');
    EXPECT_EQ(std::count(ended.begin(), ended.end(), '\n'), 1);
}

} // namespace
