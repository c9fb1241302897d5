// The figures of a file that goes out, and the texts that tell them.
#include "session/CSendProgress.h"

#include "comm/CFileSender.h"
#include "comm/FileSendResult.h"

#include <algorithm>

using namespace std::chrono;

// Turns the byte counts and clock readings handed in by the caller into the figures and texts of a
// running transmission. Start resets everything, and Update drops messages while no transmission
// is active. Each accepted Update refreshes the totals and appends a sample; Rate and IsStalled
// read that state, and StatusText puts their answers into words. No method reads a clock itself,
// so every `now` must come from the same steady clock as the one given to Start.
void CSendProgress::Start(Clock::time_point now, std::uint32_t baudRate)
{
    m_bActive = true;
    m_tStart = now;
    m_tLastProgress = now;
    m_nSent = 0;
    m_nTotal = -1;
    m_bUpdated = false;
    m_nBaudRate = baudRate;
    // Rate reads the front sample unchecked, so the deque needs this zero point before the first
    // message arrives.
    m_samples.assign(1, Sample { now, 0 });
}

void CSendProgress::Update(std::uint64_t sent, std::int64_t total, Clock::time_point now)
{
    if (!m_bActive)
        return;
    m_bUpdated = true;
    m_nTotal = total;
    // A message that repeats the old count is no progress, so the stall clock keeps running.
    if (sent != m_nSent)
        m_tLastProgress = now;
    m_nSent = sent;
    // Sent() caps by m_nTotal, so both members must be set before the sample is taken. With
    // samples at 0, 4, 11 and 15 s and now at 15 s, the one at 0 goes because the next is 11 s
    // old; the one at 4 s stays as the start.
    m_samples.push_back({ now, Sent() });
    // One sample older than the window stays as its start.
    while (m_samples.size() > 2 && now - m_samples[1].time > kRateWindow)
        m_samples.pop_front();
}

void CSendProgress::SetLength(std::int64_t total)
{
    // Once a message has come, its total rules, and a late call cannot overwrite it.
    if (!m_bUpdated)
        m_nTotal = total;
}

std::uint64_t CSendProgress::Sent() const
{
    // A file's chunks are counted whole: the last one passes the length.
    return m_nTotal >= 0 ? std::min<std::uint64_t>(m_nSent, static_cast<std::uint64_t>(m_nTotal)) : m_nSent;
}

int CSendProgress::Percent() const
{
    if (m_nTotal < 0)
        return 0;
    // An empty file counts as done, which also keeps zero out of the division below.
    if (m_nTotal == 0)
        return 100;
    return static_cast<int>(Sent() * 100 / static_cast<std::uint64_t>(m_nTotal));
}

double CSendProgress::Rate(Clock::time_point now) const
{
    // From the oldest sample kept to now: a line that stops taking bytes shows a falling rate at once.
    const Sample& first = m_samples.front();
    const double seconds = duration<double>(now - first.time).count();
    // Under one second the quotient would jump about. The byte test keeps the unsigned subtraction
    // from wrapping. Zero tells StatusText to show no rate.
    if (seconds < 1.0 || Sent() <= first.bytes)
        return 0.0;
    return static_cast<double>(Sent() - first.bytes) / seconds;
}

bool CSendProgress::IsStalled(Clock::time_point now) const
{
    // A chunk takes 2048 bytes of ten bits each at the line's rate; three times that, at least
    // kStallAfter, without one is a line that takes nothing.
    const double chunkSeconds
        = m_nBaudRate > 0 ? static_cast<double>(CFileSender::kChunkSize) * 10.0 / m_nBaudRate : 0.0;
    // At 9600 baud a chunk takes 2.13 s, so the bound is 6.4 s; at 115200 baud three chunks take
    // 0.53 s and kStallAfter wins, as it does for an unknown rate of 0.
    const auto bound = std::max<Clock::duration>(
        kStallAfter, duration_cast<Clock::duration>(duration<double>(3 * chunkSeconds)));
    return now - m_tLastProgress >= bound;
}

QString CSendProgress::StatusText(const QString& fileName, Clock::time_point now) const
{
    QString text = QStringLiteral("Sending file %1: ").arg(fileName);
    if (m_nTotal >= 0)
        text += QStringLiteral("%1 of %2 bytes").arg(Sent()).arg(m_nTotal);
    else
        text += QStringLiteral("%1 bytes").arg(Sent());
    // Tested before the rate, which can still be positive from older samples while the line stands
    // still.
    if (IsStalled(now))
        return text
            + QStringLiteral(", the line has taken nothing for %1")
                  .arg(DurationText(duration_cast<seconds>(now - m_tLastProgress)));
    const double rate = Rate(now);
    if (rate <= 0.0)
        return text;
    text += QStringLiteral(", ") + RateText(rate);
    if (m_nTotal >= 0) {
        // The rate is above zero here and Sent() never exceeds the total, so neither the division
        // nor the subtraction can go wrong.
        const double left = static_cast<double>(static_cast<std::uint64_t>(m_nTotal) - Sent()) / rate;
        text += QStringLiteral(", %1 left").arg(DurationText(seconds(static_cast<std::int64_t>(left + 0.5))));
    }
    return text;
}

QString CSendProgress::ElapsedText(Clock::time_point now) const
{
    return DurationText(duration_cast<seconds>(now - m_tStart));
}

QString CSendProgress::RateText(double bytesPerSecond)
{
    if (bytesPerSecond < 1000.0)
        return QStringLiteral("%1 bytes/s").arg(static_cast<long long>(bytesPerSecond + 0.5));
    if (bytesPerSecond < 1e6)
        return QStringLiteral("%1 kB/s").arg(bytesPerSecond / 1e3, 0, 'f', 1);
    return QStringLiteral("%1 MB/s").arg(bytesPerSecond / 1e6, 0, 'f', 1);
}

QString CSendProgress::DurationText(seconds duration)
{
    // A negative duration shows as zero; 3725 s gives 01:02:05.
    const long long total = std::max<long long>(0, duration.count());
    return QString::asprintf("%02lld:%02lld:%02lld", total / 3600, total / 60 % 60, total % 60);
}

QString CSendProgress::EndText(const FileSendResult& result, const QString& path)
{
    using End = FileSendResult::End;
    // A stream has no length to compare with, so only the written bytes are named.
    const QString sent = result.stream
        ? QStringLiteral("%1 bytes sent").arg(result.written)
        : QStringLiteral("%1 of %2 bytes sent").arg(result.written).arg(result.length);
    switch (result.end) {
    case End::Stopped:
        return QStringLiteral("Send File stopped: %1 (%2).").arg(sent, path);
    case End::Failed:
        return QStringLiteral("Send File failed: %1 (%2); the rest did not reach the line.").arg(sent, path);
    case End::ReadError:
        return QStringLiteral("Send File failed: %1 (%2); the file could not be read to its end.")
            .arg(sent, path);
    case End::None:
    case End::Completed:
    case End::NotOpened:
        break;
    }
    return {};
}
