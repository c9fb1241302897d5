// A private CUPS scheduler for tests: its own configuration, spool, state and log folder, reached
// through a socket in that folder, with the queues a test asks for. CUPS clients of the calling
// thread are pointed at it when it starts, and the user's and the machine's CUPS client settings are
// kept out of the test process.
#pragma once

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace vtest {

using namespace std::chrono_literals;

struct CupsJob {
    int id = 0;
    std::string title;
    std::string format;
    int state = 0; // ipp_jstate_t: 3 pending ... 7 canceled, 8 aborted, 9 completed
};

class CupsServer {
public:
    CupsServer();
    ~CupsServer();
    CupsServer(const CupsServer&) = delete;
    CupsServer& operator=(const CupsServer&) = delete;

    // Queues and settings take effect at the first Start (later the scheduler keeps its own state). A
    // queue that does not accept refuses new jobs; a stopped one takes them and holds them.
    void AddQueue(
        const std::string& name, const std::string& deviceUri, bool accepting = true, bool stopped = false);
    void SetDefault(const std::string& name) { m_default = name; }

    // Starts cupsd and waits until it answers; false with Error() saying why.
    bool Start();
    void Stop();
    // Stops (SIGSTOP) or resumes (SIGCONT) the scheduler without ending it: a print service that hangs.
    void Freeze(bool frozen);
    const std::string& Error() const { return m_error; }
    const std::string& SocketPath() const { return m_socket; }

    std::vector<CupsJob> Jobs();
    // Waits until job id is in a state at or beyond minState; false when the timeout elapsed first.
    bool WaitForJob(int id, int minState, std::chrono::milliseconds timeout, CupsJob* pJob = nullptr);
    // Whether the scheduler's log contains text, waiting for it at most timeout.
    bool WaitForLog(const std::string& text, std::chrono::milliseconds timeout);

private:
    void WriteConfiguration();

    std::string m_dir;
    std::string m_socket;
    std::string m_error;
    std::string m_default;
    std::vector<std::pair<std::string, std::string>> m_queues; // name, printers.conf lines
    int m_pid = -1;
    bool m_configured = false;
};

} // namespace vtest
