// CSendProgress: the progress of a file that `vantrix-cli send` transmits, on standard error. On a
// terminal one line rewritten in place (percent, bytes, rate, elapsed time), at most ten times a
// second; into a file or a pipe a line every two seconds and one at the end, so a caller that does not
// read the pipe cannot fill it; nothing at all when quiet.
//
// The clock is injected, so the rate limits are tested without waiting.
//
// Errors: none; what the stream does with a failed write is the stream's. Threads: one thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

namespace cli {

class CSendProgress {
public:
    using Clock = std::chrono::steady_clock;
    using Now = std::function<Clock::time_point()>;

    enum class Style { Terminal, Lines, Quiet };

    static constexpr std::chrono::milliseconds kTerminalInterval { 100 };
    static constexpr std::chrono::milliseconds kLineInterval { 2000 };

    CSendProgress(std::ostream& out, Style style, Now now = Clock::now);

    // A file of `length` bytes begins to go out; a stream (a pipe, a device) has no length, and `kind`
    // says what it is ("a pipe").
    void Start(const std::string& path, std::uint64_t length, const std::string& kind = {});
    // `sent` bytes of it went; shown when the style's interval has passed since the last showing.
    void Update(std::uint64_t sent);
    // The file's transmission ended with `sent` bytes gone: shown, and the line ended.
    void Finish(std::uint64_t sent);
    // Ends a line rewritten in place, so that a message can follow on a line of its own.
    void Break();

    // "Sending file PATH  45%  1234567 of 2734567 bytes  115.2 kB/s  00:00:12"; for a stream (kind not
    // empty) "Sending PATH (a pipe)  1234567 bytes  115.2 kB/s  00:00:12".
    static std::string Text(const std::string& path, std::uint64_t sent, std::uint64_t length,
        Clock::duration elapsed, const std::string& kind = {});

private:
    void Show(std::uint64_t sent, Clock::time_point now);

    std::ostream& m_out;
    Style m_style;
    Now m_now;
    std::string m_strPath;
    std::uint64_t m_nLength = 0;
    std::string m_strKind;
    Clock::time_point m_start {};
    Clock::time_point m_lastShown {};
    bool m_bShown = false; // something was shown for this file
    bool m_bLineOpen = false; // a terminal line waits to be rewritten or ended
    std::size_t m_nShownWidth = 0;
};

} // namespace cli
