// A vantrix-cli simulate child process for tests.
#include "tests/support/SimulatorProcess.h"

#include <csignal>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Spawns the command-line program with its standard output on a pipe and takes the slave's path
// from the first line. Wait collects the exit status and marks the child as reaped; after that
// Signal and the destructor leave the process id alone, since the system may give it to another
// process. A child still running at destruction gets SIGTERM, then SIGKILL after five seconds.
extern char** environ;

namespace vtest {

SimulatorProcess::SimulatorProcess(const std::string& cliPath, const std::vector<std::string>& args)
{
    int out[2];
    if (::pipe(out) != 0)
        return;
    std::vector<std::string> all { cliPath, "simulate" };
    all.insert(all.end(), args.begin(), args.end());
    // The pointers refer into the strings of all, which must stay unchanged until the spawn.
    std::vector<char*> argv;
    for (std::string& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, cliPath.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (rc != 0) {
        ::close(out[0]);
        return;
    }
    m_pid = pid;
    std::string line;
    char c;
    pollfd p { out[0], POLLIN, 0 };
    // The 10 seconds apply to each byte, not the whole line. The parent's write end is already
    // closed, so a child that exits early ends the loop.
    while (::poll(&p, 1, 10000) > 0 && ::read(out[0], &c, 1) == 1 && c != '\n')
        line.push_back(c);
    ::close(out[0]);
    // Anything but an absolute path leaves m_slavePath empty and Ok() false.
    if (!line.empty() && line.front() == '/')
        m_slavePath = line;
}

SimulatorProcess::~SimulatorProcess()
{
    if (m_pid > 0 && !m_reaped) {
        ::kill(m_pid, SIGTERM);
        if (!Wait(std::chrono::seconds(5))) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
}

void SimulatorProcess::Signal(int signal) const
{
    if (m_pid > 0 && !m_reaped)
        ::kill(m_pid, signal);
}

std::optional<int> SimulatorProcess::Wait(std::chrono::milliseconds timeout)
{
    if (m_pid <= 0 || m_reaped)
        return std::nullopt;
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int status = 0;
        // WNOHANG returns 0 while the child runs, so the loop can watch the deadline.
        pid_t r = ::waitpid(m_pid, &status, WNOHANG);
        if (r == m_pid) {
            m_reaped = true;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        if (std::chrono::steady_clock::now() > deadline)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

} // namespace vtest
