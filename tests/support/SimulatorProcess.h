// Runs `vantrix-cli simulate` as a child process for end-to-end tests and hands out the slave's path.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace vtest {

class SimulatorProcess {
public:
    // Starts `cliPath simulate args...` and reads the slave's path from its first line.
    SimulatorProcess(const std::string& cliPath, const std::vector<std::string>& args);
    // Stops the child with SIGTERM if it still runs.
    ~SimulatorProcess();
    SimulatorProcess(const SimulatorProcess&) = delete;
    SimulatorProcess& operator=(const SimulatorProcess&) = delete;

    bool Ok() const { return !m_slavePath.empty(); }
    const std::string& SlavePath() const { return m_slavePath; }

    void Signal(int signal) const;
    // The exit status once the child ended within timeout (-1 when a signal ended it).
    std::optional<int> Wait(std::chrono::milliseconds timeout);

private:
    int m_pid = -1;
    std::string m_slavePath;
    bool m_reaped = false;
};

} // namespace vtest
