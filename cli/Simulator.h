// The instrument simulator behind `vantrix-cli simulate`: a raw pseudo-terminal that plays an
// instrument for tests, benchmarks and the demo.
#pragma once

#include "cli/StopSignals.h"
#include "records/Types.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace cli {

struct SimulatorOptions {
    std::vector<std::string> sends; // raw bytes, one text per round
    int intervalMs = 1000; // between rounds
    int repeat = 1; // rounds; 0 = until stopped
    std::vector<std::pair<std::string, std::string>> answers; // raw request, raw reply
    std::size_t floodBytes = 0;
    std::string recordPath;
    std::string linkPath;
    int lingerMs = 500;
};

// Splits "REQUEST=REPLY" at the first '=' that follows at least one character; false when there is none.
bool SplitAnswer(const std::string& text, std::string& request, std::string& reply);

// `bytes` bytes of balance lines ("S     12.3456 g" CR LF, varying weights), cut at the end.
std::string FloodText(std::size_t bytes);
// Line i of the flood, line end included.
std::string FloodLine(std::uint64_t i);

class Simulator {
public:
    explicit Simulator(SimulatorOptions options);
    ~Simulator();
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    // Installs the SIGINT / SIGTERM handlers, opens the pty (raw), makes the link; false with the reason
    // in Error(). A stop signal from then on ends Run cleanly, even one that comes before Run.
    bool Open();
    const std::string& SlavePath() const { return m_slavePath; }
    const std::string& Error() const { return m_error; }
    // After a failed Open: true when the pseudo-terminal itself did not open (else the link, the record
    // file or the signal descriptor failed).
    bool PtyFailed() const { return m_bPtyFailed; }

    // Runs until the rounds and the flood are done and the linger time has passed, or until
    // a stop signal. Returns the exit code. Needs a successful Open.
    int Run();

    std::uint64_t BytesSent() const { return m_sent; }
    std::uint64_t BytesReceived() const { return m_received; }

private:
    void Queue(const std::string& bytes);
    bool FlushOutput();
    void Received(const char* data, std::size_t size);
    std::size_t SlaveInputWaiting() const;

    // First, so it goes last: a stop signal during the clean-up must not end the process before the
    // link is gone.
    CStopSignals m_stopSignals;
    SimulatorOptions m_options;
    int m_master = -1;
    int m_slave = -1; // kept open: nothing is lost before the other side opens the slave
    std::string m_slavePath;
    std::string m_error;
    std::string m_out;
    std::size_t m_outHead = 0;
    std::size_t m_floodQueued = 0;
    std::uint64_t m_floodLine = 0;
    std::string m_tail; // last bytes received, as long as the longest request
    std::size_t m_longestRequest = 0;
    std::unique_ptr<std::ofstream> m_record;
    bool m_recordFailed = false;
    std::uint64_t m_sent = 0;
    std::uint64_t m_received = 0;
    bool m_linked = false;
    bool m_bPtyFailed = false;
};

} // namespace cli
