// The vantrix-cli child of a test: posix_spawn with its own environment and output files.
#include "tests/support/CliProcess.h"

#include "tests/support/FileText.h"

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Starts the child in the constructor and reaps it in Wait, WaitOrKill or the destructor. m_pid
// stays -1 when the start failed, and m_status stays empty until a wait has recorded the end; both
// are tested before a signal is sent, because the system may give the number of a reaped child to
// another process. Out and Err read the files anew on each call, so before the child ends they
// show only what it has written so far.
extern char** environ;

namespace vtest {

namespace {

// Without a "=" find gives npos and substr returns the whole entry, so a bare "NAME" is its own
// name.
std::string NameOf(const std::string& entry)
{
    return entry.substr(0, entry.find('='));
}

} // namespace

CliProcess::CliProcess(const std::string& cliPath, const std::vector<std::string>& args,
    const std::string& dir, const std::vector<std::string>& env)
{
    // The process id keeps test processes that share a folder apart, the counter the children of
    // one process.
    static std::atomic<int> started { 0 };
    const std::string stem = dir + "/cli-" + std::to_string(::getpid()) + "-" + std::to_string(++started);
    m_outPath = stem + ".out";
    m_errPath = stem + ".err";

    std::vector<std::string> all { cliPath };
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // argv points into the strings of all, which must not grow or change from here until the
    // spawn.
    for (std::string& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    std::vector<std::string> entries;
    for (const std::string& e : env)
        if (e.find('=') != std::string::npos)
            entries.push_back(e);
    // Bare names were left out of entries above but still match here, which is what removes them:
    // with env {"A=1", "B"} the child gets A=1, and the inherited A and B are skipped.
    for (char** e = environ; *e; ++e) {
        const std::string name = NameOf(*e);
        bool changed = false;
        for (const std::string& given : env)
            changed = changed || NameOf(given) == name;
        if (!changed)
            entries.emplace_back(*e);
    }
    std::vector<char*> envp;
    for (std::string& e : entries)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, m_outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, m_errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    // posix_spawn returns an error number rather than -1, and pid is taken over only on success.
    if (posix_spawn(&pid, cliPath.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0)
        m_pid = pid;
    posix_spawn_file_actions_destroy(&actions);
}

CliProcess::~CliProcess()
{
    if (m_pid > 0 && !m_status) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    ::unlink(m_outPath.c_str());
    ::unlink(m_errPath.c_str());
}

void CliProcess::Signal(int signal) const
{
    if (m_pid > 0 && !m_status)
        ::kill(m_pid, signal);
}

std::optional<int> CliProcess::Wait(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Polls before looking at the clock, so a timeout of zero still notices a child that has
    // already ended.
    while (m_pid > 0 && !m_status) {
        int status = 0;
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return m_status;
}

int CliProcess::WaitOrKill(std::chrono::milliseconds timeout)
{
    if (const std::optional<int> status = Wait(timeout))
        return *status;
    // Must come before the kill: a process id of -1 would address all processes this one may
    // signal.
    if (m_pid <= 0)
        return -1;
    ::kill(m_pid, SIGKILL);
    ::waitpid(m_pid, nullptr, 0);
    // Marks the child as reaped, so that the destructor and Signal leave its old process id alone.
    m_status = -1;
    return -1;
}

std::string CliProcess::Out() const
{
    return Slurp(m_outPath);
}

std::string CliProcess::Err() const
{
    return Slurp(m_errPath);
}

} // namespace vtest
