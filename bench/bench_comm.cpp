// Receive throughput of the port engine on a pty (notification, ReadAvailable, handshake, repeat)
// against a plain poll()/read() loop on the same kind of pty, printed as a ratio.
#include "comm/CComm.h"
#include "comm/CNotifyQueue.h"
#include "records/CCommParameter.h"

#include "bench/BenchPty.h"
#include "bench/BenchRatio.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <optional>
#include <poll.h>
#include <pty.h>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t kBytes = 16u << 20;
constexpr std::size_t kChunk = 4096;

using Clock = std::chrono::steady_clock;

using Pty = bench::Pty;

// Writes kBytes of balance-like text into the master as fast as the pty takes it.
std::thread StartWriter(int master)
{
    return std::thread([master] {
        std::string chunk;
        while (chunk.size() < kChunk)
            chunk += "S     123.4567 g\r\n";
        chunk.resize(kChunk);
        std::size_t left = kBytes;
        while (left > 0) {
            ssize_t n = write(master, chunk.data(), std::min(left, chunk.size()));
            if (n > 0)
                left -= static_cast<std::size_t>(n);
            else if (errno != EINTR)
                return;
        }
    });
}

// One plain run: poll() and read() on the slave until every byte is in; seconds, or a negative value
// when bytes were lost.
double PlainRun()
{
    Pty pty;
    int fd = open(pty.path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    termios t {};
    tcgetattr(fd, &t);
    cfmakeraw(&t);
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    tcsetattr(fd, TCSANOW, &t);
    std::string received;
    received.reserve(kBytes);
    char buf[65536];
    auto start = Clock::now();
    std::thread writer = StartWriter(pty.master);
    while (received.size() < kBytes) {
        pollfd p { fd, POLLIN, 0 };
        if (poll(&p, 1, 5000) <= 0)
            break;
        ssize_t n;
        while ((n = read(fd, buf, sizeof buf)) > 0)
            received.append(buf, static_cast<std::size_t>(n));
    }
    auto elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    writer.join();
    close(fd);
    benchmark::DoNotOptimize(received.data());
    return received.size() == kBytes ? elapsed : -1.0;
}

// One run through the engine, handled as a window does: notification, ReadAvailable, handshake.
double EngineRun()
{
    Pty pty;
    // The window's side: a queue of notifications that one thread takes one by one.
    CNotifyQueue target;
    CComm comm;
    comm.Create(&target);
    CCommParameter p;
    p.m_strConnector = pty.path;
    p.m_nFlowControl = 0;
    if (!comm.Configure(p))
        return -1.0;
    std::size_t received = 0;
    auto start = Clock::now();
    std::thread writer = StartWriter(pty.master);
    while (received < kBytes) {
        const std::optional<CNotification> posted = target.Next(std::chrono::seconds(5));
        if (!posted)
            break;
        if ((posted->lParam & kComRxChar) && comm.GetLastEvent() == kEventRxChar
            && comm.GetInputCount() >= 1) {
            CString data = comm.ReadAvailable();
            received += data.size();
            benchmark::DoNotOptimize(data.data());
        }
        comm.m_hHandshake.Set();
    }
    auto elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    writer.join();
    return received == kBytes ? elapsed : -1.0;
}

template <double (*Run)()> void BM_Throughput(benchmark::State& state)
{
    for (auto _ : state) {
        double seconds = Run();
        if (seconds < 0) {
            state.SkipWithError("bytes lost");
            return;
        }
        state.SetIterationTime(seconds);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytes));
}

void BM_PlainReadLoop(benchmark::State& state)
{
    BM_Throughput<PlainRun>(state);
}
void BM_EngineNotifyRead(benchmark::State& state)
{
    BM_Throughput<EngineRun>(state);
}

// The two runs taken in turns, so both see the same load on a shared machine; the median of the
// per-pair ratios is the figure that counts.
double g_pairedRatio = 0;

void BM_PairedRatio(benchmark::State& state)
{
    std::vector<double> ratios;
    for (auto _ : state) {
        double plain = PlainRun();
        double engine = EngineRun();
        if (plain < 0 || engine < 0) {
            state.SkipWithError("bytes lost");
            return;
        }
        ratios.push_back(plain / engine);
    }
    std::sort(ratios.begin(), ratios.end());
    g_pairedRatio = ratios[ratios.size() / 2];
    state.counters["ratio"] = g_pairedRatio;
}

// Medians of a few repetitions, so one burst of load on a shared machine does not decide the ratio.
BENCHMARK(BM_PlainReadLoop)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_EngineNotifyRead)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

BENCHMARK(BM_PairedRatio)->Iterations(15)->Unit(benchmark::kMillisecond);

// Prints the engine's throughput as a share of the plain loop's (medians), from the same run.
class Reporter : public bench::RatioReporter {
public:
    Reporter()
        : RatioReporter(true)
    {
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        if (auto rates = Rates("BM_PlainReadLoop", "BM_EngineNotifyRead", kBytes))
            std::printf("plain read loop: %.1f MB/s, engine: %.1f MB/s (medians), ratio engine/plain: %.2f; "
                        "median ratio of paired runs: %.2f (target >= 0.80)\n",
                rates->first, rates->second, rates->second / rates->first, g_pairedRatio);
    }
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
