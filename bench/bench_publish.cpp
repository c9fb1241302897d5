// The publisher against a private mosquitto: rows per second to the broker at QoS 0, 1 and 2 next to a
// plain libmosquitto loop that publishes the same messages (the baseline); what PublishRow + Flush cost
// the host's thread per notification of 500 rows, with the broker reading and with the broker frozen;
// and `vantrix-cli capture` on the pipeline benchmark's flood (64 MiB of balance lines) with and without
// --publish, to a live broker and to a frozen one (the outbox takes the rows), with the peak memory of
// each; and what opening the outbox and starting a publisher on it costs the host's thread with nothing,
// 500,000 rows and a full 1 GiB outbox waiting, against the empty one. Prints the ratios at the end.
#include "publish/CMqttPublisher.h"
#include "records/DriverFiles.h"
#include "tests/publish/MosquittoBroker.h"

#include "BenchPty.h"

#include <benchmark/benchmark.h>
#include <mosquitto.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kRows = 100000;
constexpr std::size_t kFloodBytes = 64u << 20;
constexpr int kBatch = 500;

std::map<std::string, double> g_figures;

fs::path Scratch(const std::string& name)
{
    const fs::path dir = fs::temp_directory_path() / ("bench-publish-" + std::to_string(::getpid())) / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

std::string Payload(int row)
{
    RowSource source { "Balance", "Balance.tbb", NewRunId() };
    return RowMessageJson(source, static_cast<std::uint64_t>(row), static_cast<std::uint64_t>(row),
        "2025-01-31T14:03:07.123+01:00", std::to_string(row) + ".5\tg");
}

// The baseline: libmosquitto alone, the same messages at the same QoS (state.range(0)), the same number
// in flight, acknowledged (QoS 0: written).
void BM_LibmosquittoLoop(benchmark::State& state)
{
    const int qos = static_cast<int>(state.range(0));
    vtest::MosquittoBroker broker;
    std::vector<std::string> payloads;
    for (int i = 0; i < kRows; ++i)
        payloads.push_back(Payload(i));
    for (auto _ : state) {
        mosquitto* mosq = mosquitto_new(nullptr, true, nullptr);
        mosquitto_max_inflight_messages_set(mosq, 100);
        mosquitto_int_option(mosq, MOSQ_OPT_TCP_NODELAY, 1);
        static std::atomic<int> acked;
        acked = 0;
        mosquitto_publish_callback_set(mosq, [](mosquitto*, void*, int) { ++acked; });
        mosquitto_connect(mosq, "127.0.0.1", broker.Port(), 30);
        const auto start = Clock::now();
        int sent = 0;
        while (acked < kRows) {
            while (sent < kRows && sent - acked < 1000) {
                mosquitto_publish(mosq, nullptr, "bench/t", static_cast<int>(payloads[sent].size()),
                    payloads[sent].data(), qos, false);
                ++sent;
            }
            mosquitto_loop(mosq, 10, 1);
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        mosquitto_disconnect(mosq);
        mosquitto_destroy(mosq);
    }
    state.counters["rows_per_s"] = benchmark::Counter(kRows, benchmark::Counter::kIsIterationInvariantRate);
}

MqttSettings Settings(const vtest::MosquittoBroker& broker, int qos, const fs::path& outbox)
{
    MqttSettings settings;
    std::string error;
    settings.url = *ParseBrokerUrl("mqtt://127.0.0.1:" + std::to_string(broker.Port()) + "/bench/t", error);
    settings.qos = qos;
    settings.outboxDir = outbox.string();
    settings.driverName = "Balance";
    settings.driverFile = "Balance.tbb";
    return settings;
}

// Rows given as a window gives them (a notification's worth, then Flush) until every one is acknowledged.
void BM_PublisherRate(benchmark::State& state)
{
    const int qos = static_cast<int>(state.range(0));
    vtest::MosquittoBroker broker;
    const std::string text = "12.5\tg";
    const auto now = std::chrono::system_clock::now();
    for (auto _ : state) {
        CMqttPublisher publisher(Settings(broker, qos, Scratch("rate")));
        std::string error;
        if (!publisher.Start(error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        const auto start = Clock::now();
        for (int row = 1; row <= kRows; ++row) {
            publisher.PublishRow(static_cast<std::uint64_t>(row), now, text);
            if (row % kBatch == 0)
                publisher.Flush();
        }
        if (!publisher.Drain(-1, 10s)) {
            state.SkipWithError("rows were left waiting");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        publisher.Stop();
    }
    state.counters["rows_per_s"] = benchmark::Counter(kRows, benchmark::Counter::kIsIterationInvariantRate);
}

// What a notification of 500 rows costs the host's thread (PublishRow each, then Flush), broker reading
// (0) or frozen (1): the 99th percentile and the longest of 400 notifications.
void BM_HostThreadCost(benchmark::State& state)
{
    const bool frozen = state.range(0) == 1;
    vtest::MosquittoBroker broker;
    const std::string text = "12.5\tg";
    const auto now = std::chrono::system_clock::now();
    for (auto _ : state) {
        CMqttPublisher publisher(Settings(broker, 1, Scratch("cost")));
        std::string error;
        publisher.Start(error);
        std::this_thread::sleep_for(200ms);
        if (frozen)
            broker.Freeze(true);
        std::vector<double> micros;
        std::uint64_t row = 0;
        for (int n = 0; n < 400; ++n) {
            const auto start = Clock::now();
            for (int i = 0; i < kBatch; ++i)
                publisher.PublishRow(++row, now, text);
            publisher.Flush();
            micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
            std::this_thread::sleep_for(1ms);
        }
        std::sort(micros.begin(), micros.end());
        state.counters["p99_us"] = micros[micros.size() * 99 / 100];
        state.counters["max_us"] = micros.back();
        g_figures[frozen ? "frozen_p99" : "live_p99"] = micros[micros.size() * 99 / 100];
        g_figures[frozen ? "frozen_max" : "live_max"] = micros.back();
        if (frozen)
            broker.Freeze(false);
        publisher.Drain(-1, 100ms);
        publisher.Stop();
    }
}

enum class Backlog { Empty, Rows500k, Full, FullWithoutTail };

// An outbox left as a weekend without the broker leaves it: the rows of one run, written as the
// publisher writes them (its header, its records, a flush every 4096 rows), up to `rows` or the limit.
void FillOutbox(const fs::path& dir, std::uint64_t rows)
{
    COutbox box;
    std::string error;
    if (!box.Open(dir.string(), 1ull << 30, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return;
    }
    box.SetHeader(EncodeRowHeader({ NewRunId(), "Balance", "Balance.tbb", "bench/t" }));
    std::string record;
    char text[32];
    const std::int64_t ms = 1738328587123;
    for (std::uint64_t row = 1; row <= rows; ++row) {
        record.clear();
        std::snprintf(text, sizeof text, "%10llu.456\tg", static_cast<unsigned long long>(row));
        AppendRowRecord(record, row, row, ms + static_cast<std::int64_t>(row), text);
        const bool full = box.Add(record) == COutbox::AddResult::Full;
        if (full || row % 4096 == 0)
            box.Flush(error);
        if (full)
            break;
    }
    box.Flush(error);
}

// Start on an outbox with `state.range(0)` waiting (Backlog), the broker not there (nothing is sent, so
// every iteration finds the same backlog): the host thread's time, Start alone. FullWithoutTail is a
// full outbox as the format before the tail file left it, opened for the first time by this version.
void BM_OpenBacklog(benchmark::State& state)
{
    const auto backlog = static_cast<Backlog>(state.range(0));
    const fs::path dir = Scratch("open-" + std::to_string(state.range(0)));
    if (backlog == Backlog::Rows500k)
        FillOutbox(dir, 500000);
    else if (backlog == Backlog::Full || backlog == Backlog::FullWithoutTail)
        FillOutbox(dir, UINT64_MAX);
    vtest::MosquittoBroker gone;
    gone.Stop();
    std::uint64_t waiting = 0;
    for (auto _ : state) {
        if (backlog == Backlog::FullWithoutTail)
            fs::remove(dir / "tail");
        CMqttPublisher publisher(Settings(gone, 1, dir));
        std::string error;
        const auto start = Clock::now();
        const bool started = publisher.Start(error);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        if (!started) {
            state.SkipWithError(error.c_str());
            break;
        }
        waiting = publisher.WaitingAtStart();
        publisher.Stop();
    }
    state.counters["waiting"] = static_cast<double>(waiting);
    state.counters["outbox_MiB"] = static_cast<double>([&] {
        std::uintmax_t bytes = 0;
        for (const auto& entry : fs::directory_iterator(dir))
            bytes += entry.is_regular_file() ? entry.file_size() : 0;
        return bytes >> 20;
    }());
    fs::remove_all(dir);
}

std::string BalanceLines(std::size_t bytes)
{
    std::string out;
    out.reserve(bytes + 32);
    char line[64];
    for (unsigned i = 0; out.size() < bytes; ++i) {
        std::snprintf(line, sizeof line, "S     %5u.%04u g\r\n", i % 100000, (i * 7919) % 10000);
        out += line;
    }
    out.resize(bytes);
    return out;
}

long PeakKb(pid_t pid)
{
    long kb = 0;
    if (FILE* status = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, status))
            if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1)
                break;
        std::fclose(status);
    }
    return kb;
}

struct CaptureRun {
    double seconds = -1; // from the first byte written to the last byte shown
    long peakKb = 0;
};

// `vantrix-cli capture` on a fresh pty with `options`: the flood written, the time to its last line on
// standard output, then two SIGINTs (the second cuts the wait for the broker short).
CaptureRun Capture(const fs::path& driver, const std::vector<std::string>& options, const std::string& data)
{
    CaptureRun run;
    bench::Pty pty;
    std::error_code ec;
    const fs::path cli = fs::read_symlink("/proc/self/exe", ec).parent_path() / "vantrix-cli";
    std::vector<std::string> args { cli.string(), "capture", driver.string(), "--port", pty.path };
    args.insert(args.end(), options.begin(), options.end());
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string state = "XDG_STATE_HOME=" + Scratch("state").string();
    std::vector<char*> env { const_cast<char*>(state.c_str()) };
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("XDG_STATE_HOME=", 0) != 0)
            env.push_back(*e);
    env.push_back(nullptr);
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::atomic<std::int64_t> lastShown { 0 };
    std::thread reader([&] {
        std::vector<char> buffer(1 << 16);
        while (::read(out[0], buffer.data(), buffer.size()) > 0)
            lastShown = Clock::now().time_since_epoch().count();
        ::close(out[0]);
    });
    std::this_thread::sleep_for(300ms);
    const auto start = Clock::now();
    std::thread writer([&] {
        for (std::size_t done = 0; done < data.size();) {
            const ssize_t n
                = ::write(pty.master, data.data() + done, std::min<std::size_t>(data.size() - done, 1 << 16));
            if (n > 0)
                done += static_cast<std::size_t>(n);
        }
    });
    writer.join();
    // The output goes quiet once the flood is handled.
    for (std::int64_t seen = -1; seen != lastShown.load();) {
        seen = lastShown.load();
        for (int i = 0; i < 50; ++i) {
            run.peakKb = std::max(run.peakKb, PeakKb(pid));
            std::this_thread::sleep_for(10ms);
        }
    }
    run.seconds
        = std::chrono::duration<double>(Clock::time_point(Clock::duration(lastShown.load())) - start).count();
    ::kill(pid, SIGINT);
    std::this_thread::sleep_for(200ms);
    ::kill(pid, SIGINT);
    int status = 0;
    ::waitpid(pid, &status, 0);
    reader.join();
    return run;
}

fs::path BalanceDriver()
{
    return fs::path(VANTRIX_DEMO_DRIVERS_DIR) / "Balance.tbb";
}

// The capture without --publish (0), with it to a live broker (1), and to a frozen broker (2), in turn.
void BM_CaptureFlood(benchmark::State& state)
{
    const std::string data = BalanceLines(kFloodBytes);
    vtest::MosquittoBroker live;
    vtest::MosquittoBroker frozen;
    frozen.Freeze(true);
    const std::string liveUrl = "mqtt://127.0.0.1:" + std::to_string(live.Port()) + "/bench/t";
    const std::string frozenUrl = "mqtt://127.0.0.1:" + std::to_string(frozen.Port()) + "/bench/t";
    std::vector<double> liveRatios, frozenRatios;
    long peakBare = 0, peakLive = 0, peakFrozen = 0;
    for (auto _ : state) {
        const CaptureRun bare = Capture(BalanceDriver(), {}, data);
        const CaptureRun toLive = Capture(BalanceDriver(), { "--publish", liveUrl }, data);
        const CaptureRun toFrozen = Capture(BalanceDriver(), { "--publish", frozenUrl }, data);
        if (bare.seconds <= 0 || toLive.seconds <= 0 || toFrozen.seconds <= 0) {
            state.SkipWithError("a capture showed nothing");
            break;
        }
        liveRatios.push_back(bare.seconds / toLive.seconds);
        frozenRatios.push_back(bare.seconds / toFrozen.seconds);
        peakBare = std::max(peakBare, bare.peakKb);
        peakLive = std::max(peakLive, toLive.peakKb);
        peakFrozen = std::max(peakFrozen, toFrozen.peakKb);
        state.SetIterationTime(toLive.seconds);
    }
    frozen.Freeze(false);
    if (!liveRatios.empty()) {
        std::sort(liveRatios.begin(), liveRatios.end());
        std::sort(frozenRatios.begin(), frozenRatios.end());
        g_figures["live_ratio"] = liveRatios[liveRatios.size() / 2];
        g_figures["frozen_ratio"] = frozenRatios[frozenRatios.size() / 2];
        g_figures["peak_bare"] = static_cast<double>(peakBare) / 1024;
        g_figures["peak_live"] = static_cast<double>(peakLive) / 1024;
        g_figures["peak_frozen"] = static_cast<double>(peakFrozen) / 1024;
    }
}

BENCHMARK(BM_LibmosquittoLoop)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_PublisherRate)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_HostThreadCost)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_OpenBacklog)
    ->Arg(static_cast<int>(Backlog::Empty))
    ->Arg(static_cast<int>(Backlog::Rows500k))
    ->Arg(static_cast<int>(Backlog::Full))
    ->Arg(static_cast<int>(Backlog::FullWithoutTail))
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(20);
BENCHMARK(BM_CaptureFlood)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

class Reporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            const auto rate = run.counters.find("rows_per_s");
            if (rate != run.counters.end() && !run.error_occurred)
                g_figures[run.benchmark_name()] = rate->second.value;
            if (run.run_name.function_name == "BM_OpenBacklog" && !run.error_occurred)
                g_figures["open/" + run.run_name.args] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto figure = [](const std::string& name) {
        const auto it = g_figures.find(name);
        return it == g_figures.end() ? 0.0 : it->second;
    };
    std::printf(
        "\nTargets: publishing keeps up with at least 20,000 rows/s; capture --publish at least 0.80 of "
        "capture without it, to a live and to a frozen broker, memory flat\n");
    for (const int qos : { 0, 1, 2 }) {
        const std::string arg = "/" + std::to_string(qos) + "/iterations:3/manual_time";
        const double rate = figure("BM_PublisherRate" + arg);
        const double baseline = figure("BM_LibmosquittoLoop" + arg);
        if (rate > 0)
            std::printf("publisher, QoS %d: %.0f rows/s; plain libmosquitto loop: %.0f rows/s; ratio %.2f\n",
                qos, rate, baseline, baseline > 0 ? rate / baseline : 0.0);
    }
    std::printf("host thread per notification of %d rows: broker reading p99 %.0f us, max %.0f us; broker "
                "frozen p99 %.0f us, max %.0f us\n",
        kBatch, figure("live_p99"), figure("live_max"), figure("frozen_p99"), figure("frozen_max"));
    if (figure("live_ratio") > 0)
        std::printf(
            "capture --publish / capture, median of paired runs: live broker %.2f, frozen broker %.2f; "
            "peak memory %.0f / %.0f / %.0f MB (without, live, frozen)\n",
            figure("live_ratio"), figure("frozen_ratio"), figure("peak_bare"), figure("peak_live"),
            figure("peak_frozen"));
    const double openEmpty = figure("open/" + std::to_string(static_cast<int>(Backlog::Empty)));
    if (openEmpty > 0) {
        const auto open
            = [&](Backlog backlog) { return figure("open/" + std::to_string(static_cast<int>(backlog))); };
        std::printf(
            "Start on the host's thread, mean of 20: empty outbox %.0f us; 500,000 rows waiting %.0f us "
            "(%.2fx); full 1 GiB %.0f us (%.2fx); full 1 GiB without its tail file %.0f us (%.2fx)\n",
            openEmpty, open(Backlog::Rows500k), open(Backlog::Rows500k) / openEmpty, open(Backlog::Full),
            open(Backlog::Full) / openEmpty, open(Backlog::FullWithoutTail),
            open(Backlog::FullWithoutTail) / openEmpty);
    }
    std::error_code ec;
    fs::remove_all(fs::temp_directory_path() / ("bench-publish-" + std::to_string(::getpid())), ec);
    benchmark::Shutdown();
    return 0;
}
