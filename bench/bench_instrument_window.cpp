// Floods an instrument window (offscreen) through a pty with balance lines and prints its throughput
// against two baselines of the same run: xterm showing the same 20 MB flood (under xvfb-run, when both
// are installed) and a plain read() loop on a pty; each is the median of three rounds, taken in turn.
// Then one long session flood gives the longest stall of the event loop, the resident memory at 50,000
// lines, after 10, 100 and 500 MB and once the flood has drained (the engine's receive queue gives its
// memory back then), and whether the saved text holds every byte sent.
// Targets: 4x xterm (else 0.05x the plain loop), 80 MB, 50 ms.
//
// bench_instrument_window [--session MB]: the length of the session flood (default 500).
#include "app/AllocatorPolicy.h"
#include "app/CMainFrame.h"
#include "app/CVantrixApp.h"
#include "bench/BenchPty.h"
#include "bench/BenchXterm.h"
#include "instrument/CVantrixView.h"
#include "session/CommandIds.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/PtyPair.h"
#include "tests/support/TestDriver.h"

#include <QElapsedTimer>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t kMB = 1 << 20;
// The throughput flood, and the part of it measured: from 1 MB on, so that start-up is left out.
constexpr std::size_t kFloodBytes = 20 * kMB;
constexpr std::size_t kMeasureFrom = 1 * kMB;
constexpr std::size_t kLineBytes = 20;

// Line n of the flood: twenty bytes, as a balance sends them, numbered so that a lost or moved line shows.
void AppendLine(std::string& out, std::size_t n)
{
    char line[kLineBytes + 1];
    std::snprintf(line, sizeof line, "S %10zu.456 g\r\n", n % 10000000000u);
    out.append(line, kLineBytes);
}

// The flood from byte `from`, in blocks of whole lines.
std::string FloodBlock(std::size_t from, std::size_t bytes)
{
    std::string block;
    block.reserve(bytes);
    for (std::size_t n = from / kLineBytes; block.size() < bytes; ++n)
        AppendLine(block, n);
    return block;
}
constexpr std::size_t kBlockBytes = 3276 * kLineBytes;
constexpr int kRounds = 3;

// Writes all of data to a blocking descriptor, a block at a time as the window's writer does; false when
// the other side went away.
bool WriteAll(int fd, std::string_view data)
{
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), std::min(data.size(), kBlockBytes));
        if (n <= 0)
            return false;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

double Seconds(qint64 nanoseconds)
{
    return static_cast<double>(nanoseconds) / 1e9;
}
double Rate(std::size_t bytes, qint64 nanoseconds)
{
    return static_cast<double>(bytes) / kMB / Seconds(nanoseconds);
}

double ResidentMB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').front().toDouble() / 1024.0;
    return -1;
}

// A plain read() loop on a pty: the fastest the line can be taken.
double PlainLoopRate(const std::string& flood)
{
    bench::Pty pty;
    if (pty.master < 0)
        return 0;
    std::thread writer([&] { WriteAll(pty.master, flood); });
    QElapsedTimer clock;
    std::size_t received = 0;
    std::vector<char> buffer(1 << 16);
    while (received < kFloodBytes) {
        const ssize_t n = ::read(pty.slave, buffer.data(), buffer.size());
        if (n <= 0)
            break;
        received += static_cast<std::size_t>(n);
        if (!clock.isValid() && received >= kMeasureFrom)
            clock.start();
    }
    const qint64 elapsed = clock.nsecsElapsed();
    writer.join();
    return received >= kFloodBytes ? Rate(kFloodBytes - kMeasureFrom, elapsed) : 0;
}

// xterm showing the flood on a virtual display of its own, in MB/s from kMeasureFrom on.
std::optional<double> XtermRate(const std::string& flood)
{
    const std::optional<double> bytesPerSecond = bench::XtermBytesPerSecond(flood, kMeasureFrom);
    if (!bytesPerSecond)
        return std::nullopt;
    return *bytesPerSecond / kMB;
}

struct WindowRun {
    bool ok = false;
    double rate = 0; // MB/s from kMeasureFrom to kFloodBytes
    double stallMs = 0; // longest stall of the event loop during the whole flood
    struct Mark {
        std::size_t received;
        double residentMB;
        double queuedMB; // waiting in the engine's receive queue
    };
    std::vector<Mark> resident;
    double drainedMB = 0; // a moment after the last byte was handled
    bool everyByte = false;
    std::string failure;
};

// One instrument window flooded with `total` bytes; RSS taken when the received count passes each of
// `marks`; with `check`, the saved text is compared with the flood.
WindowRun FloodWindow(CVantrixApp& app, const QString& driver, vtest::PtyPair& pty, std::size_t total,
    std::vector<std::size_t> marks, bool check, const std::string* flood = nullptr)
{
    WindowRun run;
    CMainFrame* frame = app.MainFrame();
    frame->SetFileChooser([&](const QString&, const QString&, const QString&) { return driver; });
    frame->OnCommand(cmd::kConnectInstrument);
    QMdiSubWindow* sub = frame->MdiArea()->currentSubWindow();
    auto* view = sub ? qobject_cast<CVantrixView*>(sub->widget()) : nullptr;
    if (!view || !view->m_comm.IsOpen()) {
        run.failure = "the window did not connect";
        return run;
    }
    std::atomic<bool> stop { false };
    std::atomic<bool> writerFailed { false };
    std::thread writer([&] {
        for (std::size_t sent = 0; sent < total && !stop; sent += kBlockBytes) {
            const std::size_t bytes = std::min(kBlockBytes, total - sent);
            const std::string made = flood ? std::string() : FloodBlock(sent, bytes);
            const std::string_view block = flood ? std::string_view(*flood).substr(sent, bytes) : made;
            if (!pty.WriteMaster(block, std::chrono::seconds(30))) {
                writerFailed = true;
                return;
            }
        }
    });

    // The event loop's heartbeat: the longest gap between two ticks of a 5 ms timer is the longest stall.
    QElapsedTimer clock;
    clock.start();
    qint64 lastTick = clock.nsecsElapsed();
    qint64 longestStall = 0;
    QTimer heartbeat;
    QObject::connect(&heartbeat, &QTimer::timeout, &heartbeat, [&] {
        const qint64 now = clock.nsecsElapsed();
        longestStall = std::max(longestStall, now - lastTick);
        lastTick = now;
    });
    heartbeat.start(5);
    qint64 from = -1;
    qint64 to = -1;
    std::sort(marks.begin(), marks.end());
    auto mark = marks.begin();
    const bool done = vtest::WaitUntil(
        [&] {
            const auto received = static_cast<std::size_t>(view->Pipeline().m_nTotalBytes);
            if (from < 0 && received >= kMeasureFrom)
                from = clock.nsecsElapsed();
            if (to < 0 && received >= kFloodBytes)
                to = clock.nsecsElapsed();
            for (; mark != marks.end() && received >= *mark; ++mark) {
                run.resident.push_back(
                    { *mark, ResidentMB(), static_cast<double>(view->m_comm.GetInputCountFull()) / kMB });
            }
            return received >= total || writerFailed;
        },
        std::chrono::minutes(30));
    heartbeat.stop();
    stop = true;
    writer.join();
    if (!done || writerFailed || from < 0 || to < 0) {
        run.failure = "the flood did not arrive";
        return run;
    }
    run.rate = Rate(kFloodBytes - kMeasureFrom, to - from);
    run.stallMs = static_cast<double>(longestStall) / 1e6;
    run.ok = true;
    vtest::Spin(std::chrono::milliseconds(200));
    run.drainedMB = ResidentMB();

    if (check) {
        QTemporaryDir dir;
        QString error;
        const QString path = dir.filePath(QStringLiteral("saved.txt"));
        if (!view->SaveText(path, error)) {
            run.failure = "saving failed: " + error.toStdString();
        } else {
            QFile saved(path);
            run.everyByte
                = saved.open(QIODevice::ReadOnly) && static_cast<std::size_t>(saved.size()) == total;
            for (std::size_t at = 0; run.everyByte && at < total; at += kBlockBytes) {
                const std::string expected = FloodBlock(at, std::min(kBlockBytes, total - at));
                const QByteArray got = saved.read(static_cast<qint64>(expected.size()));
                if (got.size() != static_cast<qsizetype>(expected.size())
                    || std::memcmp(got.constData(), expected.data(), expected.size()) != 0) {
                    run.everyByte = false;
                    run.failure = "the saved text differs in the block at byte " + std::to_string(at);
                }
            }
            if (!run.everyByte && run.failure.empty())
                run.failure = "the saved text has " + std::to_string(saved.size()) + " bytes of "
                    + std::to_string(total);
        }
    }
    view->GetDocument().SetModifiedFlag(FALSE);
    sub->close();
    vtest::Spin(std::chrono::milliseconds(50));
    return run;
}

} // namespace

int main(int argc, char** argv)
{
    std::size_t sessionMB = 500;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--session") == 0)
            sessionMB = std::max<std::size_t>(20, std::strtoul(argv[i + 1], nullptr, 10));

    // As the program's main does.
    ReturnLargeBuffersToTheSystem();
    vtest::GuiApp();
    vtest::ProfileDir profile;
    QTemporaryDir drivers;
    QTemporaryDir cache;
    qputenv("VANTRIX_DRIVER_DIR", drivers.path().toLocal8Bit());
    qputenv("XDG_CACHE_HOME", cache.path().toLocal8Bit());
    vtest::PtyPair pty;
    if (!pty.Ok()) {
        std::fprintf(stderr, "no pty: %s\n", pty.Error().c_str());
        return 1;
    }
    const QString plain = drivers.filePath("Plain.tbb");
    const QString registered = drivers.filePath("Registered.tbb");
    // Plain mode: every byte reaches the window, the heaviest case for the text widget.
    if (!vtest::WriteBalanceDriver(plain.toStdString(), pty.SlavePath(),
            [](vtest::InstrumentRecords& r) {
                r.script.m_bRegisteredInputStrings = FALSE;
                r.terminal.m_bReceiveCrLf = FALSE;
                r.driver.m_bExcel = FALSE;
            })
        || !vtest::WriteBalanceDriver(registered.toStdString(), pty.SlavePath(),
            [](vtest::InstrumentRecords& r) { r.driver.m_bExcel = FALSE; })) {
        std::fprintf(stderr, "cannot write the drivers\n");
        return 1;
    }

    CVantrixApp app;
    app.InitInstance({});
    // The session first, so that its memory is that of a program just started: memory and stalls over
    // a long flood, and the saved text at its end.
    const std::size_t session = sessionMB * kMB;
    std::vector<std::size_t> marks { 50000 * kLineBytes, 10 * kMB };
    for (std::size_t mb = 100; mb < sessionMB; mb += 100)
        marks.push_back(mb * kMB);
    marks.push_back(session);
    const WindowRun plainRun = FloodWindow(app, plain, pty, session, marks, true);

    std::vector<double> loops;
    std::vector<double> xterms;
    std::vector<double> plains;
    std::vector<double> registereds;
    WindowRun registeredRun;
    {
        const std::string flood = FloodBlock(0, kFloodBytes);
        for (int round = 0; round < kRounds; ++round) {
            loops.push_back(PlainLoopRate(flood));
            if (const std::optional<double> rate = XtermRate(flood))
                xterms.push_back(*rate);
            const WindowRun plainRound = FloodWindow(app, plain, pty, kFloodBytes, {}, false, &flood);
            if (plainRound.ok)
                plains.push_back(plainRound.rate);
            registeredRun = FloodWindow(app, registered, pty, kFloodBytes, {}, false, &flood);
            if (registeredRun.ok)
                registereds.push_back(registeredRun.rate);
            std::printf("round %d: plain loop %.2f, xterm %.2f, window plain %.2f, registered %.2f MB/s\n",
                round + 1, loops.back(), xterms.empty() ? 0.0 : xterms.back(), plainRound.rate,
                registeredRun.rate);
        }
    }
    auto median = [](std::vector<double> v) -> std::optional<double> {
        if (v.empty())
            return std::nullopt;
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    const double loop = median(loops).value_or(0);
    const bool haveXterm = !xterms.empty() && xterms.size() == loops.size();
    const double xterm = haveXterm ? *median(xterms) : 0;

    std::printf("plain read() loop          %8.2f MB/s\n", loop);
    if (haveXterm)
        std::printf("xterm (head on the line)   %8.2f MB/s\n", xterm);
    else
        std::printf("xterm                      not measured (xterm or xvfb-run missing, or it failed)\n");
    for (const auto& [name, rates] : { std::pair { "plain", &plains }, { "registered", &registereds } }) {
        const std::optional<double> rate = rates->size() == loops.size() ? median(*rates) : std::nullopt;
        if (!rate) {
            std::printf("window, %-10s         failed\n", name);
            continue;
        }
        std::printf("window, %-10s         %8.2f MB/s  %.3fx the plain loop", name, *rate, *rate / loop);
        if (haveXterm)
            std::printf("  %.2fx xterm", *rate / xterm);
        std::printf("\n");
    }
    std::printf(
        "target: window >= 4x xterm%s\n", haveXterm ? "" : " (without xterm: >= 0.05x the plain loop)");
    if (plainRun.ok)
        std::printf("longest event-loop stall   %8.1f ms over the %zu MB session, %.1f ms in a registered "
                    "flood (target <= 50)\n",
            plainRun.stallMs, sessionMB, registeredRun.stallMs);
    else
        std::printf("session flood              failed: %s\n", plainRun.failure.c_str());
    // The engine's receive queue fills up (to its limit of 16 MB) whenever the flood outruns the window.
    for (const auto& [bytes, mb, queued] : plainRun.resident) {
        if (bytes == 50000 * kLineBytes)
            std::printf(
                "RSS at 50,000 lines        %8.1f MB (target <= 80), %.1f MB of it queued\n", mb, queued);
        else
            std::printf("RSS after %4zu MB          %8.1f MB (target <= 80, flat), %.1f MB of it queued\n",
                bytes / kMB, mb, queued);
    }
    if (plainRun.ok)
        std::printf(
            "RSS once the flood drained %8.1f MB (target <= 80; the receive queue's memory given back)\n",
            plainRun.drainedMB);
    if (plainRun.ok)
        std::printf("saved text                 %s\n",
            plainRun.everyByte ? "every byte, in order" : plainRun.failure.c_str());

    app.MainFrame()->close();
    app.ExitInstance();
    qunsetenv("VANTRIX_DRIVER_DIR");
    qunsetenv("XDG_CACHE_HOME");
    return plainRun.ok && plainRun.everyByte && plains.size() == loops.size()
            && registereds.size() == loops.size()
        ? 0
        : 2;
}
