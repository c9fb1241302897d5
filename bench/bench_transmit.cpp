// File sending through the engine (file thread, 2048-byte chunks, progress posts) to a pty, against a
// plain read()/write() loop of the same file to the same kind of pty, printed as a ratio.
#include "comm/CComm.h"
#include "comm/CNotifyQueue.h"
#include "records/CCommParameter.h"

#include "bench/BenchPty.h"
#include "bench/BenchRatio.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <optional>
#include <poll.h>
#include <pty.h>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

// 16u << 20 is 16,777,216 bytes, exactly 256 chunks of 65536, so the writing loop in FilePath ends
// on this size. The readers and the rate calculations count on the same number.
constexpr std::size_t kBytes = 16u << 20;

using Clock = std::chrono::steady_clock;

using Pty = bench::Pty;

// The 16 MB file, written once per process.
const std::string& FilePath()
{
    static const std::string path = [] {
        std::string p
            = (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + std::string("/vantrix-bench-XXXXXX");
        // mkstemp fills in the X's inside p itself, so p holds the real file name afterwards and
        // is what gets returned.
        int fd = mkstemp(p.data());
        std::string chunk(65536, '\0');
        // The multiplier 7 is odd, so each run of 256 bytes holds every byte value once, control
        // characters included: index 37 gives 259, stored as 3. The benchmarks compare only the
        // number of bytes, not their values.
        for (std::size_t i = 0; i < chunk.size(); ++i)
            chunk[i] = static_cast<char>(i * 7);
        for (std::size_t done = 0; done < kBytes; done += chunk.size())
            if (write(fd, chunk.data(), chunk.size()) != static_cast<ssize_t>(chunk.size()))
                break;
        close(fd);
        std::atexit([] { unlink(FilePath().c_str()); });
        return p;
    }();
    return path;
}

// Drains the master until kBytes arrived; returns the count.
std::thread StartReader(int master, std::atomic<std::size_t>& received)
{
    // The thread keeps a reference to the caller's counter, so the caller must join it before that
    // counter goes out of scope.
    return std::thread([master, &received] {
        char buf[65536];
        while (received.load() < kBytes) {
            pollfd p { master, POLLIN, 0 };
            // Five seconds without data end the thread with a short count, which the caller
            // reports as lost bytes instead of waiting for ever.
            if (poll(&p, 1, 5000) <= 0)
                return;
            ssize_t n = read(master, buf, sizeof buf);
            if (n > 0)
                received += static_cast<std::size_t>(n);
        }
    });
}

void BM_PlainWriteLoop(benchmark::State& state)
{
    const std::string& file = FilePath();
    for (auto _ : state) {
        Pty pty;
        // O_NONBLOCK makes a full pty answer EAGAIN, which the loop below handles by polling;
        // O_NOCTTY keeps the pty from becoming the process's controlling terminal.
        int fd = open(pty.path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        std::atomic<std::size_t> received { 0 };
        auto start = Clock::now();
        std::thread reader = StartReader(pty.master, received);
        int in = open(file.c_str(), O_RDONLY);
        char buf[65536];
        ssize_t got;
        while ((got = read(in, buf, sizeof buf)) > 0) {
            // A write may take only part of the chunk: if 4096 of 65536 bytes go out, the next
            // call offers the remaining 61440 from offset 4096.
            for (ssize_t off = 0; off < got;) {
                ssize_t n = write(fd, buf + off, static_cast<std::size_t>(got - off));
                if (n > 0) {
                    off += n;
                } else if (errno == EAGAIN) {
                    pollfd p { fd, POLLOUT, 0 };
                    poll(&p, 1, 5000);
                } else if (errno != EINTR) {
                    break;
                }
            }
        }
        close(in);
        // Joining before the clock is read makes the time cover delivery to the master, not just
        // acceptance by write(). The slave is closed only after that.
        reader.join();
        auto elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        close(fd);
        state.SetIterationTime(elapsed);
        if (received.load() != kBytes)
            state.SkipWithError("bytes lost");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytes));
}

void BM_EngineFileSend(benchmark::State& state)
{
    const std::string& file = FilePath();
    for (auto _ : state) {
        Pty pty;
        // The window's side: posts wait here for the benchmark's thread.
        CNotifyQueue target;
        // Declared after target, so it is destroyed first, while the queue that receives its posts
        // still exists.
        CComm comm;
        comm.Create(&target);
        CCommParameter p;
        p.m_strConnector = pty.path;
        p.m_nFlowControl = 0;
        // Checked before the reader starts, so the early return leaves no thread to join. Setup
        // also stays outside the measured time.
        if (!comm.Configure(p)) {
            state.SkipWithError("configure failed");
            return;
        }
        std::atomic<std::size_t> received { 0 };
        auto start = Clock::now();
        std::thread reader = StartReader(pty.master, received);
        comm.StartFileSend(file);
        // This thread plays the window's part: progress and end posts are handed back to comm
        // here, and any other post is answered by setting the handshake. Five seconds without a
        // post end the loop, and the byte count then decides whether the run was complete.
        while (comm.IsSendingFile()) {
            const std::optional<CNotification> posted = target.Next(std::chrono::seconds(5));
            if (!posted)
                break;
            if (posted->message == kSendProgress)
                comm.OnSendProgress(posted->wParam, posted->lParam);
            else if (posted->message == kEndOfTransmission)
                comm.OnEndOfTransmission();
            else
                comm.m_hHandshake.Set();
        }
        reader.join();
        auto elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(elapsed);
        if (received.load() != kBytes)
            state.SkipWithError("bytes lost");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytes));
}

// UseManualTime takes the seconds given to SetIterationTime, so creating the pty and opening the
// port do not count.
BENCHMARK(BM_PlainWriteLoop)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_EngineFileSend)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Prints the engine's throughput as a share of the plain loop's, from the same run.
class Reporter : public bench::RatioReporter {
public:
    Reporter()
        : RatioReporter(false)
    {
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        // The names must match the registered functions. The plain rate comes first: 400 MB/s
        // plain and 240 MB/s engine print a ratio of 0.60.
        if (auto rates = Rates("BM_PlainWriteLoop", "BM_EngineFileSend", kBytes))
            std::printf("plain write loop: %.1f MB/s, engine file send: %.1f MB/s, ratio engine/plain: %.2f "
                        "(target >= 0.50)\n",
                rates->first, rates->second, rates->second / rates->first);
    }
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // The ratio is only printed; missing the target does not change the exit status.
    return 0;
}
