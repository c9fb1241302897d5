// CSendProgress: what the status bar says of a file that goes out: the bytes sent of the file's length,
// the rate of the last seconds, the time left at that rate, and a line that has taken nothing for a
// while (flow control holds it, nobody reads at the other end) said as such, so that a stalled
// transmission never looks like one that has not started. At the end of a file that was stopped or
// failed, how much of it went out ("2048 of 4194304 bytes sent").
//
// The progress messages of the file thread count whole chunks of 2048 bytes; between two of them the
// figures stand still, and a slow line takes a while for each. A line counts as stalled only when no
// chunk came for several times what one takes at the line's rate.
//
// Threads: the window's thread. The clock is passed in, so the texts can be checked at chosen moments.
#pragma once

#include <QString>

#include <chrono>
#include <cstdint>
#include <deque>

struct FileSendResult;

class CSendProgress {
public:
    using Clock = std::chrono::steady_clock;
    // The rate is taken over about this much of the past.
    static constexpr std::chrono::seconds kRateWindow { 10 };
    // Nothing taken for this long is a stall, however fast the line.
    static constexpr std::chrono::seconds kStallAfter { 3 };

    // A transmission starts on a line of `baudRate` bits per second (0 when not known).
    void Start(Clock::time_point now, std::uint32_t baudRate);
    void Stop() { m_bActive = false; }
    bool IsActive() const { return m_bActive; }
    // A progress message: `sent` bytes of `total` (-1: a stream, whose length is not known).
    void Update(std::uint64_t sent, std::int64_t total, Clock::time_point now);
    // The file's length before its first progress message (a line that takes nothing sends none).
    void SetLength(std::int64_t total);
    bool NeedsLength() const { return !m_bUpdated && m_nTotal < 0; }

    // Bytes sent so far (at most the length), and the share of the length in percent.
    std::uint64_t Sent() const;
    int Percent() const;
    // Pane 0: "Sending file data.bin: 2048 of 40960 bytes, 960 bytes/s, 00:00:40 left", or "... the line
    // has taken nothing for 00:00:07".
    QString StatusText(const QString& fileName, Clock::time_point now) const;
    // Pane 4: the time since the start, "HH:MM:SS".
    QString ElapsedText(Clock::time_point now) const;

    // "960 bytes/s", "9.6 kB/s", "1.2 MB/s".
    static QString RateText(double bytesPerSecond);
    // "HH:MM:SS"; hours beyond 99 are shown as they are.
    static QString DurationText(std::chrono::seconds duration);
    // The end of a file that did not go out whole: "Send File stopped: 2048 of 4194304 bytes sent
    // (/tmp/data.bin)." or "Send File failed: ..." with what went wrong; empty for a file sent whole or
    // one that did not open (its reason is said on its own).
    static QString EndText(const FileSendResult& result, const QString& path);

private:
    struct Sample {
        Clock::time_point time;
        std::uint64_t bytes;
    };
    double Rate(Clock::time_point now) const;
    bool IsStalled(Clock::time_point now) const;

    bool m_bActive = false;
    Clock::time_point m_tStart {};
    Clock::time_point m_tLastProgress {};
    std::uint64_t m_nSent = 0;
    std::int64_t m_nTotal = -1;
    bool m_bUpdated = false; // a progress message came
    std::uint32_t m_nBaudRate = 0;
    std::deque<Sample> m_samples;
};
