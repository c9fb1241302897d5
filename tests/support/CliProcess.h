// vantrix-cli as a child process of a test: arguments passed without a shell, standard input from
// /dev/null, standard output and error into files of a folder, the test's environment changed by a
// few entries.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace vtest {

class CliProcess {
public:
    // Starts `cliPath args...`. `env`: "NAME=value" sets NAME, a bare "NAME" removes it; the rest of the
    // test's environment is passed on. The output files go into `dir`, named after this process.
    CliProcess(const std::string& cliPath, const std::vector<std::string>& args, const std::string& dir,
        const std::vector<std::string>& env = {});
    // Kills a child that still runs, and removes the output files.
    ~CliProcess();
    CliProcess(const CliProcess&) = delete;
    CliProcess& operator=(const CliProcess&) = delete;

    bool Ok() const { return m_pid > 0; }
    void Signal(int signal) const;
    // The exit status once the child ended within timeout (-1 when a signal ended it); nothing while it
    // still runs.
    std::optional<int> Wait(std::chrono::milliseconds timeout);
    // As Wait, but a child still running after timeout is killed: -1 unless it exited by itself.
    int WaitOrKill(std::chrono::milliseconds timeout);
    std::string Out() const;
    std::string Err() const;

private:
    std::string m_outPath;
    std::string m_errPath;
    int m_pid = -1;
    std::optional<int> m_status;
};

} // namespace vtest
