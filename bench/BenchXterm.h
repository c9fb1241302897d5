// xterm as a reference terminal for the benchmarks: how fast it shows a given input on a virtual display
// of its own (xvfb-run), with `head` taking the bytes from a pty inside it.
#pragma once

#include "bench/BenchPty.h"

#include <QProcess>
#include <QStandardPaths>
#include <QString>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace bench {

// Writes all of data to a blocking descriptor in blocks of `block` bytes; false when the other side went
// away.
inline bool WriteAllTo(int fd, std::string_view data, std::size_t block = 65520)
{
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), std::min(data.size(), block));
        if (n <= 0)
            return false;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Bytes per second at which xterm (80x24) showed `data` from byte `measureFrom` to its end; empty when
// xterm or xvfb-run is missing or the run failed. The writer blocks while xterm falls behind, so the time
// to write the data is xterm's time to show it, but for the two pty buffers.
inline std::optional<double> XtermBytesPerSecond(const std::string& data, std::size_t measureFrom)
{
    const QString xterm = QStandardPaths::findExecutable(QStringLiteral("xterm"));
    const QString xvfbRun = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
    if (xterm.isEmpty() || xvfbRun.isEmpty() || measureFrom >= data.size())
        return std::nullopt;
    Pty pty;
    if (pty.master < 0)
        return std::nullopt;
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(xvfbRun,
        { QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1024x768x24"), xterm,
            QStringLiteral("-geometry"), QStringLiteral("80x24"), QStringLiteral("-e"),
            QStringLiteral("head"), QStringLiteral("-c"), QString::number(data.size()),
            QString::fromStdString(pty.path) });
    if (!process.waitForStarted())
        return std::nullopt;
    using Clock = std::chrono::steady_clock;
    std::atomic<Clock::rep> start { 0 };
    std::atomic<Clock::rep> end { 0 };
    std::thread writer([&] {
        if (!WriteAllTo(pty.master, std::string_view(data).substr(0, measureFrom)))
            return;
        start = Clock::now().time_since_epoch().count();
        if (WriteAllTo(pty.master, std::string_view(data).substr(measureFrom)))
            end = Clock::now().time_since_epoch().count();
    });
    const bool ended = process.waitForFinished(120000);
    if (!ended) {
        process.kill();
        process.waitForFinished();
    }
    // xterm ended (its head took every byte) or was killed: the writer is done or fails on the hang-up.
    ::close(pty.slave);
    pty.slave = -1;
    ::close(pty.master);
    pty.master = -1;
    writer.join();
    const auto elapsed = std::chrono::duration<double>(Clock::duration(end.load() - start.load())).count();
    if (!ended || end == 0 || process.exitCode() != 0 || elapsed <= 0)
        return std::nullopt;
    return static_cast<double>(data.size() - measureFrom) / elapsed;
}

} // namespace bench
