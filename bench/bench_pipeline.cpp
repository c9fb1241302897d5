// The headless capture against a plain read() loop: balance lines flooded through a pty into
// `vantrix-cli capture` (registered mode, a three-command sequence, output to /dev/null), next to a
// loop that only reads the same bytes from the same kind of pty, without worksheet files, with --cells
// and with --xlsx; the capture with timestamps and a raw log against the same capture without them. Also the
// peak memory of a plain-mode capture of 1 GB (VANTRIX_BENCH_PLAIN_MB sets the size) and of a registered
// capture whose end character never comes, 256 MB of lines ending in CR for a driver that waits for LF
// (VANTRIX_BENCH_ENDLESS_MB), and a capture --xlsx of 1,000,000 rows against the plain loop over the same
// bytes: the whole run, its peak memory and that of the child that zips the workbook
// (--xlsx-rows=1000000,15000000 adds the large size; 15 M rows are 300 MB of lines). Prints the ratios at
// the end.
#include "pipeline/CLineStamper.h"
#include "pipeline/CReceivePipeline.h"
#include "records/DriverFiles.h"
#include "script/CScript.h"

#include <benchmark/benchmark.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <map>
#include <pty.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kFloodBytes = 64u << 20;
// The capture stops this long after the last byte; the time is taken off its measurement.
constexpr int kIdleExitMs = 2000;

// Balance lines of varying weights, cut at `bytes`.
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

struct Pty {
    int master = -1;
    int slave = -1; // kept open, so nothing written before the reader opens the slave is lost
    std::string path;

    Pty()
    {
        termios raw {};
        cfmakeraw(&raw);
        char name[PATH_MAX];
        if (openpty(&master, &slave, name, &raw, nullptr) == 0)
            path = name;
    }
    ~Pty()
    {
        if (master >= 0)
            ::close(master);
        if (slave >= 0)
            ::close(slave);
    }
};

void WriteAll(int fd, const std::string& data)
{
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n
            = ::write(fd, data.data() + done, std::min<std::size_t>(data.size() - done, 1u << 16));
        if (n > 0)
            done += static_cast<std::size_t>(n);
        else if (n < 0 && errno != EINTR && errno != EAGAIN)
            return;
    }
}

fs::path BinDir()
{
    std::error_code ec;
    return fs::read_symlink("/proc/self/exe", ec).parent_path();
}

// The demo Balance driver, with the script switched on or off.
fs::path DriverCopy(bool registered)
{
    CDriverParameter driver;
    CCommParameter comm;
    CTerminalParameter terminal;
    CFunctionKeysParameter keys;
    CScriptRecord script;
    ReadInstrumentDriver(VANTRIX_DEMO_DRIVERS_DIR "/Balance.tbb", driver, comm, terminal, keys, script);
    script.m_bRegisteredInputStrings = registered ? 1 : 0;
    const fs::path path = fs::temp_directory_path()
        / ("bench-pipeline-" + std::to_string(::getpid()) + (registered ? "-registered" : "-plain") + ".tbb");
    WriteInstrumentDriver(path.string(), driver, comm, terminal, keys, script);
    return path;
}

// VmHWM of a process in kB, 0 when it cannot be read.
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

// The peak of the children of a process (the capture's zip), in kB.
long ChildrenPeakKb(pid_t pid)
{
    long kb = 0;
    const std::string list = "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children";
    if (FILE* children = std::fopen(list.c_str(), "r")) {
        long child = 0;
        while (std::fscanf(children, "%ld", &child) == 1)
            kb = std::max(kb, PeakKb(static_cast<pid_t>(child)));
        std::fclose(children);
    }
    return kb;
}

struct CaptureRun {
    double seconds = 0; // from the first byte written to the exit, less the idle time
    double shownSeconds = 0; // from the first byte written to the last byte on standard output (timeOutput)
    unsigned long long totalBytes = 0; // what the capture reported
    long peakKb = 0;
    long childPeakKb = 0; // the capture's child processes (the zip of an .xlsx file)
    double cpuSeconds = 0; // user and system time of the capture process
    bool ok = false;
};

// Runs `vantrix-cli capture` on a fresh pty, lets `flood` write into the master, and waits for the
// capture to go idle and exit.
// With timeOutput its standard output goes through a pipe, and the time of its last byte is kept: the
// capture writes out what it handled after every notification, so that is when it had handled the flood
// (before it went idle and wrote its files).
CaptureRun RunCapture(const fs::path& driver, const std::function<void(int master)>& flood,
    const std::vector<std::string>& options = {}, bool timeOutput = false)
{
    CaptureRun run;
    Pty pty;
    if (pty.path.empty())
        return run;
    const fs::path errPath
        = fs::temp_directory_path() / ("bench-pipeline-" + std::to_string(::getpid()) + ".err");
    std::vector<std::string> args { (BinDir() / "vantrix-cli").string(), "capture", driver.string(), "--port",
        pty.path, "--idle-exit", std::to_string(kIdleExitMs) };
    args.insert(args.end(), options.begin(), options.end());
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    int output[2] = { -1, -1 };
    if (timeOutput && ::pipe2(output, O_CLOEXEC) != 0)
        return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (timeOutput)
        posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (output[1] >= 0)
        ::close(output[1]);
    if (rc != 0) {
        if (output[0] >= 0)
            ::close(output[0]);
        return run;
    }
    Clock::time_point lastShown {};
    std::thread shown;
    if (timeOutput) {
        shown = std::thread([&] {
            std::vector<char> buffer(1 << 16);
            while (::read(output[0], buffer.data(), buffer.size()) > 0)
                lastShown = Clock::now();
            ::close(output[0]);
        });
    }
    // Give the capture time to open the port, so the clock measures the flood, not the start.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto start = Clock::now();
    std::thread writer([&] { flood(pty.master); });
    // The child's own peak: its rusage would count the memory of this process, which it shared until
    // its exec. VmHWM only grows, so the last reading before the exit is the peak.
    int status = 0;
    rusage usage {};
    while (::wait4(pid, &status, WNOHANG, &usage) == 0) {
        run.peakKb = std::max(run.peakKb, PeakKb(pid));
        run.childPeakKb = std::max(run.childPeakKb, ChildrenPeakKb(pid));
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const auto end = Clock::now();
    writer.join();
    if (shown.joinable()) {
        shown.join();
        run.shownSeconds = std::chrono::duration<double>(lastShown - start).count();
    }
    run.seconds = std::chrono::duration<double>(end - start).count() - kIdleExitMs / 1000.0;
    run.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    if (FILE* err = std::fopen(errPath.c_str(), "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, err))
            std::sscanf(line, "Total Bytes: %llu", &run.totalBytes);
        std::fclose(err);
    }
    fs::remove(errPath);
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

// Seconds that a plain read() loop on a fresh pty takes for `data`; negative when bytes went missing.
double PlainReadOnce(const std::string& data)
{
    Pty pty;
    const int reader = ::open(pty.path.c_str(), O_RDWR | O_NOCTTY);
    const auto start = Clock::now();
    std::thread writer([&] { WriteAll(pty.master, data); });
    std::vector<char> buffer(1 << 16);
    std::size_t got = 0;
    while (got < data.size()) {
        const ssize_t n = ::read(reader, buffer.data(), buffer.size());
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
        benchmark::DoNotOptimize(buffer.data());
    }
    writer.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    ::close(reader);
    return got == data.size() ? seconds : -1;
}

void BM_PlainReadLoop(benchmark::State& state)
{
    const std::string data = BalanceLines(kFloodBytes);
    for (auto _ : state) {
        const double seconds = PlainReadOnce(data);
        if (seconds < 0) {
            state.SkipWithError("the read loop lost bytes");
            break;
        }
        state.SetIterationTime(seconds);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

// What the capture writes beside its output: nothing, the worksheet as CSV (--cells) or as .xlsx (--xlsx).
enum class CellFiles { None = 0, Csv = 1, Xlsx = 2 };

std::vector<std::string> CellFileOptions(CellFiles files, const fs::path& stem)
{
    switch (files) {
    case CellFiles::Csv:
        return { "--cells", stem.string() + ".csv" };
    case CellFiles::Xlsx:
        return { "--xlsx", stem.string() + ".xlsx" };
    case CellFiles::None:
        break;
    }
    return {};
}

// The plain loop and the capture one after the other, five times, in alternating order: the median of
// the ratios of each pair, which a machine busy with other work disturbs least. state.range(0) is the
// CellFiles of the capture; an .xlsx capture's time includes the save at its end.
void BM_PairedRatio(benchmark::State& state)
{
    const auto files = static_cast<CellFiles>(state.range(0));
    const std::string data = BalanceLines(kFloodBytes);
    const fs::path driver = DriverCopy(true);
    const fs::path stem = fs::temp_directory_path() / ("bench-pipeline-cells-" + std::to_string(::getpid()));
    const std::vector<std::string> options = CellFileOptions(files, stem);
    std::vector<double> ratios;
    std::vector<double> shownRatios;
    std::vector<double> saveSeconds;
    long peakKb = 0;
    bool plainFirst = true;
    for (auto _ : state) {
        double plain = 0;
        if (plainFirst)
            plain = PlainReadOnce(data);
        const CaptureRun run = RunCapture(
            driver, [&](int master) { WriteAll(master, data); }, options, files == CellFiles::Xlsx);
        if (!plainFirst)
            plain = PlainReadOnce(data);
        plainFirst = !plainFirst;
        std::error_code ec;
        const bool written = files == CellFiles::None || fs::file_size(options[1], ec) > 0;
        if (plain <= 0 || !run.ok || run.totalBytes != data.size() || run.seconds <= 0 || !written) {
            state.SkipWithError("a run lost bytes or wrote no worksheet file");
            break;
        }
        ratios.push_back(plain / run.seconds);
        if (run.shownSeconds > 0) {
            shownRatios.push_back(plain / run.shownSeconds);
            saveSeconds.push_back(run.seconds - run.shownSeconds);
        }
        peakKb = std::max(peakKb, run.peakKb);
        state.SetIterationTime(run.seconds);
        if (files != CellFiles::None)
            fs::remove(options[1]);
    }
    fs::remove(driver);
    if (!ratios.empty()) {
        std::sort(ratios.begin(), ratios.end());
        state.counters["ratio"] = ratios[ratios.size() / 2];
        state.counters["peak_rss_MB"] = static_cast<double>(peakKb) / 1024.0;
    }
    if (!shownRatios.empty()) {
        std::sort(shownRatios.begin(), shownRatios.end());
        std::sort(saveSeconds.begin(), saveSeconds.end());
        state.counters["shown_ratio"] = shownRatios[shownRatios.size() / 2];
        state.counters["save_s"] = saveSeconds[saveSeconds.size() / 2];
    }
}

// The capture with timestamps and a raw log, paired with the same capture without them, nine times: the
// median of the rates' ratios (with / without).
void BM_StampedAndLoggedRatio(benchmark::State& state)
{
    const std::string data = BalanceLines(kFloodBytes);
    const fs::path driver = DriverCopy(true);
    const fs::path log
        = fs::temp_directory_path() / ("bench-pipeline-" + std::to_string(::getpid()) + ".log");
    std::vector<double> ratios;
    std::vector<double> cpuRatios;
    bool logged = true;
    const auto capture = [&](bool withExtras) {
        if (!withExtras)
            return RunCapture(driver, [&](int master) { WriteAll(master, data); });
        fs::remove(log);
        CaptureRun run = RunCapture(driver, [&](int master) { WriteAll(master, data); },
            { "--timestamps", "time", "--raw", log.string() });
        std::error_code ec;
        logged = logged && fs::file_size(log, ec) == data.size();
        return run;
    };
    bool stampedFirst = false;
    for (auto _ : state) {
        // Each pair in the other order than the one before, so what runs first does not always pay
        // for a cold cache or a busy machine.
        CaptureRun bare, stamped;
        if (stampedFirst) {
            stamped = capture(true);
            bare = capture(false);
        } else {
            bare = capture(false);
            stamped = capture(true);
        }
        stampedFirst = !stampedFirst;
        if (!bare.ok || !stamped.ok || bare.totalBytes != data.size() || stamped.totalBytes != data.size()
            || !logged || bare.seconds <= 0 || stamped.seconds <= 0) {
            state.SkipWithError("a run lost bytes, or the raw log did not hold every byte");
            break;
        }
        ratios.push_back(bare.seconds / stamped.seconds);
        if (bare.cpuSeconds > 0 && stamped.cpuSeconds > 0)
            cpuRatios.push_back(bare.cpuSeconds / stamped.cpuSeconds);
        state.SetIterationTime(stamped.seconds);
    }
    fs::remove(log);
    fs::remove(driver);
    if (!ratios.empty()) {
        std::sort(ratios.begin(), ratios.end());
        state.counters["stamped_ratio"] = ratios[ratios.size() / 2];
    }
    if (!cpuRatios.empty()) {
        std::sort(cpuRatios.begin(), cpuRatios.end());
        state.counters["stamped_cpu_ratio"] = cpuRatios[cpuRatios.size() / 2];
    }
}

// The pipeline alone, fed from memory in 1 MiB passes: what it costs without the pty and the engine.
class MemoryPort : public IPipelinePort {
public:
    explicit MemoryPort(const std::string& data)
        : m_data(data)
    {
    }
    WORD GetLastEvent() const override { return 2; }
    WORD GetInputCount() override
    {
        return static_cast<WORD>(std::min<std::size_t>(m_data.size() - m_at, 0xFFFF));
    }
    CString ReadAvailable() override
    {
        const std::size_t n = std::min<std::size_t>(m_data.size() - m_at, 1u << 20);
        CString block = m_data.substr(m_at, n);
        m_at += n;
        return block;
    }
    void SetHandshake() override { }

private:
    const std::string& m_data;
    std::size_t m_at = 0;
};

// A host that only counts what the window would show, and with cells the bytes of the cells.
class CountingClient : public IPipelineClient {
public:
    explicit CountingClient(bool cells = false)
        : m_bCells(cells)
    {
    }
    void AppendDisplayText(const CString& text) override { m_nBytes += text.size(); }
    void ReportError(const CString&) override { }
    bool HasCells() const override { return m_bCells; }
    void SetCell(DWORD, DWORD, const CString& text) override { m_nBytes += text.size(); }
    std::size_t m_nBytes = 0;
    bool m_bCells;
};

// Without anything else (state.range(0) = 0), with timestamps (1) or with cells (2).
void BM_PipelineInMemory(benchmark::State& state)
{
    const std::string data = BalanceLines(kFloodBytes);
    CDriverParameter driver;
    CCommParameter comm;
    CTerminalParameter terminal;
    CFunctionKeysParameter keys;
    CScript script;
    const fs::path copy = DriverCopy(true);
    ReadInstrumentDriver(copy.string(), driver, comm, terminal, keys, script);
    fs::remove(copy);
    for (auto _ : state) {
        MemoryPort port(data);
        CountingClient client(state.range(0) == 2);
        CReceivePipeline pipeline(script, terminal, driver, port, client);
        CLineStamper stamper;
        if (state.range(0) == 1)
            pipeline.SetLineStamper(&stamper);
        pipeline.OnComMessage(0, 4);
        benchmark::DoNotOptimize(client.m_nBytes);
        if (pipeline.m_nTotalBytes != data.size())
            state.SkipWithError("the pipeline lost bytes");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

void BM_CaptureRegistered(benchmark::State& state)
{
    const std::string data = BalanceLines(kFloodBytes);
    const fs::path driver = DriverCopy(true);
    for (auto _ : state) {
        const CaptureRun run = RunCapture(driver, [&](int master) { WriteAll(master, data); });
        state.SetIterationTime(run.seconds > 0 ? run.seconds : 1e-9);
        if (!run.ok || run.totalBytes != data.size()) {
            state.SkipWithError(("capture counted " + std::to_string(run.totalBytes) + " bytes").c_str());
            break;
        }
        state.counters["peak_rss_MB"] = static_cast<double>(run.peakKb) / 1024.0;
    }
    fs::remove(driver);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

void BM_CapturePlainPeakMemory(benchmark::State& state)
{
    const char* env = std::getenv("VANTRIX_BENCH_PLAIN_MB");
    const std::size_t megabytes = env ? std::strtoul(env, nullptr, 10) : 1024;
    // The 1 GB is written 64 MB at a time from the same block, so the benchmark itself stays small.
    const std::string block = BalanceLines(kFloodBytes);
    const fs::path driver = DriverCopy(false);
    const std::size_t total = megabytes << 20;
    for (auto _ : state) {
        const CaptureRun run = RunCapture(driver, [&](int master) {
            for (std::size_t sent = 0; sent < total; sent += block.size())
                WriteAll(master, total - sent >= block.size() ? block : block.substr(0, total - sent));
        });
        state.SetIterationTime(run.seconds > 0 ? run.seconds : 1e-9);
        state.counters["peak_rss_MB"] = static_cast<double>(run.peakKb) / 1024.0;
        if (!run.ok || run.totalBytes != total) {
            state.SkipWithError(("capture counted " + std::to_string(run.totalBytes) + " bytes").c_str());
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * total));
    fs::remove(driver);
}

// The held string is bounded: its parts go out unmatched, and the memory stays that of a short capture.
void BM_CaptureEndlessStringPeakMemory(benchmark::State& state)
{
    const char* env = std::getenv("VANTRIX_BENCH_ENDLESS_MB");
    const std::size_t megabytes = env ? std::strtoul(env, nullptr, 10) : 256;
    std::string block = BalanceLines(kFloodBytes);
    std::replace(block.begin(), block.end(), '\n', '\r');
    const fs::path driver = DriverCopy(true);
    const std::size_t total = megabytes << 20;
    for (auto _ : state) {
        const CaptureRun run = RunCapture(driver, [&](int master) {
            for (std::size_t sent = 0; sent < total; sent += block.size())
                WriteAll(master, total - sent >= block.size() ? block : block.substr(0, total - sent));
        });
        state.SetIterationTime(run.seconds > 0 ? run.seconds : 1e-9);
        state.counters["peak_rss_MB"] = static_cast<double>(run.peakKb) / 1024.0;
        if (!run.ok || run.totalBytes != total) {
            state.SkipWithError(("capture counted " + std::to_string(run.totalBytes) + " bytes").c_str());
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * total));
    fs::remove(driver);
}

// Seconds that a plain libxlsxwriter loop (constant memory, as the capture) takes for `rows` rows of
// the two cells the Balance driver makes of a line, continuation sheets included, up to its closed file.
double PlainXlsxSeconds(std::size_t rows, const fs::path& path)
{
    const auto start = Clock::now();
    lxw_workbook_options options {};
    options.constant_memory = LXW_TRUE;
    lxw_workbook* workbook = workbook_new_opt(path.c_str(), &options);
    lxw_worksheet* sheet = nullptr;
    for (std::size_t r = 0; r < rows; ++r) {
        const auto row = static_cast<lxw_row_t>(r % 1048576);
        if (row == 0)
            sheet = workbook_add_worksheet(workbook, nullptr);
        worksheet_write_number(sheet, row, 0, static_cast<double>(r % 100000) + 0.25, nullptr);
        worksheet_write_string(sheet, row, 1, "g", nullptr);
    }
    const bool ok = workbook_close(workbook) == LXW_NO_ERROR;
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    fs::remove(path);
    return ok ? seconds : -1;
}

// capture --xlsx of `rows` balance lines (20 bytes each, written a block of a million rows at a time),
// paired with the plain read loop over the same bytes: the whole run to the exit (the zip included),
// the part to the last byte shown, the zip at the end, and the peak memory of the capture and of its
// zip child. Beside it the plain read loop plus a plain libxlsxwriter loop of the same rows: what the
// capture cannot do faster than, as libxlsxwriter itself writes the rows.
void BM_XlsxCapture(benchmark::State& state, std::size_t rows)
{
    constexpr std::size_t kBlockRows = 1000000;
    const std::string block = BalanceLines(kBlockRows * 20);
    const std::size_t total = rows * 20;
    const auto flood = [&](int master) {
        for (std::size_t sent = 0; sent < total; sent += block.size())
            WriteAll(master, total - sent >= block.size() ? block : block.substr(0, total - sent));
    };
    const fs::path driver = DriverCopy(true);
    const fs::path xlsx
        = fs::temp_directory_path() / ("bench-pipeline-rows-" + std::to_string(::getpid()) + ".xlsx");
    std::vector<double> ratios, shownRatios, saveSeconds, libraryRatios;
    long peakKb = 0;
    long childPeakKb = 0;
    for (auto _ : state) {
        // The plain loop reads the same bytes, a block at a time as they are written.
        Pty pty;
        const int reader = ::open(pty.path.c_str(), O_RDWR | O_NOCTTY);
        auto start = Clock::now();
        std::thread writer([&] { flood(pty.master); });
        std::vector<char> buffer(1 << 16);
        std::size_t got = 0;
        while (got < total) {
            const ssize_t n = ::read(reader, buffer.data(), buffer.size());
            if (n <= 0)
                break;
            got += static_cast<std::size_t>(n);
        }
        writer.join();
        ::close(reader);
        const double plain = std::chrono::duration<double>(Clock::now() - start).count();
        const CaptureRun run = RunCapture(driver, flood, { "--xlsx", xlsx.string() }, true);
        std::error_code ec;
        if (got != total || !run.ok || run.totalBytes != total || fs::file_size(xlsx, ec) == 0 || ec) {
            state.SkipWithError("a run lost bytes or wrote no workbook");
            break;
        }
        fs::remove(xlsx);
        const double library = PlainXlsxSeconds(rows, xlsx);
        if (library > 0)
            libraryRatios.push_back((plain + library) / run.seconds);
        ratios.push_back(plain / run.seconds);
        shownRatios.push_back(plain / run.shownSeconds);
        saveSeconds.push_back(run.seconds - run.shownSeconds);
        peakKb = std::max(peakKb, run.peakKb);
        childPeakKb = std::max(childPeakKb, run.childPeakKb);
        state.SetIterationTime(run.seconds);
    }
    fs::remove(driver);
    if (ratios.empty())
        return;
    std::sort(ratios.begin(), ratios.end());
    std::sort(shownRatios.begin(), shownRatios.end());
    std::sort(saveSeconds.begin(), saveSeconds.end());
    state.counters["ratio"] = ratios[ratios.size() / 2];
    state.counters["shown_ratio"] = shownRatios[shownRatios.size() / 2];
    state.counters["save_s"] = saveSeconds[saveSeconds.size() / 2];
    state.counters["peak_rss_MB"] = static_cast<double>(peakKb) / 1024.0;
    state.counters["zip_peak_rss_MB"] = static_cast<double>(childPeakKb) / 1024.0;
    if (!libraryRatios.empty()) {
        std::sort(libraryRatios.begin(), libraryRatios.end());
        state.counters["library_ratio"] = libraryRatios[libraryRatios.size() / 2];
    }
}

BENCHMARK(BM_PlainReadLoop)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_PipelineInMemory)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3);
BENCHMARK(BM_CaptureRegistered)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3);
BENCHMARK(BM_PairedRatio)
    ->Arg(static_cast<int>(CellFiles::None))
    ->Arg(static_cast<int>(CellFiles::Csv))
    ->Arg(static_cast<int>(CellFiles::Xlsx))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(BM_StampedAndLoggedRatio)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK(BM_CapturePlainPeakMemory)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CaptureEndlessStringPeakMemory)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// Keeps the bytes-per-second (median of the repetitions) and the peak memory of every benchmark.
class RateReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            const std::string name
                = run.run_name.function_name + (run.run_name.args.empty() ? "" : "/" + run.run_name.args);
            const auto rate = run.counters.find("bytes_per_second");
            const bool single = run.run_type == Run::RT_Iteration && !m_rates.count(name);
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (rate != run.counters.end() && (single || median))
                m_rates[name] = rate->second.value;
            const auto ratio = run.counters.find("ratio");
            if (ratio != run.counters.end())
                m_pairedRatio[name] = ratio->second.value;
            const auto shownRatio = run.counters.find("shown_ratio");
            if (shownRatio != run.counters.end())
                m_shownRatio[name] = shownRatio->second.value;
            const auto save = run.counters.find("save_s");
            if (save != run.counters.end())
                m_saveSeconds[name] = save->second.value;
            const auto stamped = run.counters.find("stamped_ratio");
            if (stamped != run.counters.end())
                m_stampedRatio = stamped->second.value;
            const auto stampedCpu = run.counters.find("stamped_cpu_ratio");
            if (stampedCpu != run.counters.end())
                m_stampedCpuRatio = stampedCpu->second.value;
            const auto library = run.counters.find("library_ratio");
            if (library != run.counters.end())
                m_libraryRatio[name] = library->second.value;
            const auto zipPeak = run.counters.find("zip_peak_rss_MB");
            if (zipPeak != run.counters.end())
                m_zipPeak[name] = zipPeak->second.value;
            const auto peak = run.counters.find("peak_rss_MB");
            if (peak != run.counters.end()
                && (run.run_type == Run::RT_Iteration || run.run_name.function_name == "BM_PairedRatio"
                    || run.run_name.function_name.starts_with("BM_XlsxCapture")))
                m_peak[name] = std::max(m_peak[name], peak->second.value);
        }
        ConsoleReporter::ReportRuns(runs);
    }
    double Rate(const std::string& name) const
    {
        const auto it = m_rates.find(name);
        return it == m_rates.end() ? 0.0 : it->second;
    }
    // The .xlsx capture's ratio up to its last byte shown, and the seconds of its save.
    double ShownRatio(const std::string& name) const
    {
        const auto it = m_shownRatio.find(name);
        return it == m_shownRatio.end() ? 0.0 : it->second;
    }
    double SaveSeconds(const std::string& name) const
    {
        const auto it = m_saveSeconds.find(name);
        return it == m_saveSeconds.end() ? 0.0 : it->second;
    }
    double PairedRatio(const std::string& name) const
    {
        const auto it = m_pairedRatio.find(name);
        return it == m_pairedRatio.end() ? 0.0 : it->second;
    }
    double StampedRatio() const { return m_stampedRatio; }
    double StampedCpuRatio() const { return m_stampedCpuRatio; }
    double Peak(const std::string& name) const
    {
        const auto it = m_peak.find(name);
        return it == m_peak.end() ? 0.0 : it->second;
    }
    double LibraryRatio(const std::string& name) const
    {
        const auto it = m_libraryRatio.find(name);
        return it == m_libraryRatio.end() ? 0.0 : it->second;
    }
    double ZipPeak(const std::string& name) const
    {
        const auto it = m_zipPeak.find(name);
        return it == m_zipPeak.end() ? 0.0 : it->second;
    }

private:
    std::map<std::string, double> m_rates;
    std::map<std::string, double> m_peak;
    std::map<std::string, double> m_zipPeak;
    std::map<std::string, double> m_libraryRatio;
    std::map<std::string, double> m_pairedRatio;
    std::map<std::string, double> m_shownRatio;
    std::map<std::string, double> m_saveSeconds;
    double m_stampedRatio = 0;
    double m_stampedCpuRatio = 0;
};

} // namespace

// The sizes of BM_XlsxCapture: --xlsx-rows=N[,N...] (default 1,000,000).
std::vector<std::size_t> XlsxRows(int argc, char** argv)
{
    std::vector<std::size_t> rows;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (!arg.starts_with("--xlsx-rows="))
            continue;
        for (std::size_t at = arg.find('=') + 1; at < arg.size();) {
            const std::size_t comma = std::min(arg.find(',', at), arg.size());
            rows.push_back(std::strtoull(arg.substr(at, comma - at).c_str(), nullptr, 10));
            at = comma + 1;
        }
    }
    return rows.empty() ? std::vector<std::size_t> { 1000000 } : rows;
}

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    const std::vector<std::size_t> xlsxRows = XlsxRows(argc, argv);
    for (const std::size_t rows : xlsxRows)
        benchmark::RegisterBenchmark(("BM_XlsxCapture/" + std::to_string(rows)).c_str(), BM_XlsxCapture, rows)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(rows > 2000000 ? 1 : 3);
    RateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double plain = reporter.Rate("BM_PlainReadLoop");
    const double capture = reporter.Rate("BM_CaptureRegistered");
    std::printf(
        "\nTargets: capture (also with --cells or --xlsx) at least 0.50 of the plain read loop; plain-mode "
        "capture below 64 MB; "
        "timestamps and raw log cost at most 10 %% (ratio at least 0.90); a registered capture of a string "
        "without "
        "its end below 64 MB\n");
    if (plain > 0 && capture > 0)
        std::printf("capture (registered, 3 commands) / plain read loop: %.1f / %.1f MB/s = %.2f\n",
            capture / (1 << 20), plain / (1 << 20), capture / plain);
    // The pairs' names: BM_PairedRatio/<CellFiles>.
    const std::pair<const char*, const char*> paired[] = {
        { "BM_PairedRatio/0", "capture" },
        { "BM_PairedRatio/1", "capture --cells (CSV)" },
        { "BM_PairedRatio/2", "capture --xlsx (saved at the end)" },
    };
    for (const auto& [name, what] : paired)
        if (reporter.PairedRatio(name) > 0)
            std::printf("%-34s / plain read loop, median of paired runs: %.2f (peak memory %.0f MB)\n", what,
                reporter.PairedRatio(name), reporter.Peak(name));
    if (reporter.ShownRatio("BM_PairedRatio/2") > 0)
        std::printf(
            "  of which handling the flood (to its last byte shown) / plain read loop: %.2f; the save at "
            "the end: %.1f s\n",
            reporter.ShownRatio("BM_PairedRatio/2"), reporter.SaveSeconds("BM_PairedRatio/2"));
    for (const std::size_t rows : xlsxRows) {
        const std::string name = "BM_XlsxCapture/" + std::to_string(rows);
        if (reporter.PairedRatio(name) > 0)
            std::printf(
                "capture --xlsx, %zu rows: whole run / plain read loop %.3f (to the last byte shown %.2f, "
                "the zip at the end %.1f s); peak memory %.0f MB, its zip child %.0f MB (target <= 128)\n",
                rows, reporter.PairedRatio(name), reporter.ShownRatio(name), reporter.SaveSeconds(name),
                reporter.Peak(name), reporter.ZipPeak(name));
        if (reporter.LibraryRatio(name) > 0)
            std::printf("  whole run / (plain read loop + plain libxlsxwriter loop of the same rows): %.2f\n",
                reporter.LibraryRatio(name));
    }
    if (reporter.StampedRatio() > 0)
        std::printf(
            "capture with timestamps and raw log / without, median of paired runs: %.2f (cost %.0f %%)\n",
            reporter.StampedRatio(), (1 - reporter.StampedRatio()) * 100);
    if (reporter.StampedCpuRatio() > 0)
        std::printf("  the same in CPU time of the capture (steadier on a busy machine): %.2f\n",
            reporter.StampedCpuRatio());
    const double memory = reporter.Rate("BM_PipelineInMemory/0");
    if (plain > 0 && memory > 0)
        std::printf("pipeline alone, from memory / plain read loop: %.1f / %.1f MB/s = %.2f\n",
            memory / (1 << 20), plain / (1 << 20), memory / plain);
    if (memory > 0 && reporter.Rate("BM_PipelineInMemory/1") > 0)
        std::printf("pipeline alone with timestamps / without: %.2f\n",
            reporter.Rate("BM_PipelineInMemory/1") / memory);
    if (memory > 0 && reporter.Rate("BM_PipelineInMemory/2") > 0)
        std::printf("pipeline alone with cells (to a host that takes them) / without: %.2f\n",
            reporter.Rate("BM_PipelineInMemory/2") / memory);
    if (reporter.Peak("BM_CapturePlainPeakMemory") > 0)
        std::printf("plain-mode capture peak memory: %.1f MB (registered flood: %.1f MB)\n",
            reporter.Peak("BM_CapturePlainPeakMemory"), reporter.Peak("BM_CaptureRegistered"));
    if (reporter.Peak("BM_CaptureEndlessStringPeakMemory") > 0)
        std::printf(
            "registered capture of a string whose end never comes: peak memory %.1f MB (target: below "
            "64 MB at any length, as a plain-mode capture)\n",
            reporter.Peak("BM_CaptureEndlessStringPeakMemory"));
    benchmark::Shutdown();
    return 0;
}
