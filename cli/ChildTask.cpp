// A task in a forked child process, waited for through a pipe beside a descriptor that cancels it.
#include "cli/ChildTask.h"

#include "records/WriteAll.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace cli {

namespace {

// The child's report: "1" or "0", then the task's message.
[[noreturn]] void RunChild(const std::function<bool(std::string& message)>& task, int report)
{
    std::string message;
    bool ok = false;
    try {
        // If the task throws, this assignment never happens and ok stays false, so the exception
        // is reported as a failure with its text.
        ok = task(message);
    } catch (const std::exception& e) {
        message = e.what();
    }
    // The leading digit keeps the report from being empty even without a message, which lets the
    // parent tell a failed task from a child that died.
    const std::string text = (ok ? "1" : "0") + message;
    WriteAll(report, text.data(), text.size());
    // No destructors and no atexit handlers: they belong to the parent, whose buffers this copy shares.
    ::_exit(0);
}

pid_t WaitFor(pid_t child, int& status)
{
    pid_t rc;
    do
        rc = ::waitpid(child, &status, 0);
    while (rc < 0 && errno == EINTR);
    return rc;
}

} // namespace

// The parent collects the report until the pipe ends, then reaps the child. It closes its own
// write end first, for otherwise read would never see that end. What the task changes in memory
// stays in the child; only the message and outside effects such as files remain.
ChildEnd RunInChild(const std::function<bool(std::string& message)>& task, int cancelFd, std::string& message)
{
    int report[2] = { -1, -1 };
    const pid_t child = ::pipe2(report, O_CLOEXEC) == 0 ? ::fork() : -1;
    if (child < 0) {
        // Still -1 when the pipe itself failed; otherwise only the fork did, and both ends must be
        // closed.
        if (report[0] >= 0) {
            ::close(report[0]);
            ::close(report[1]);
        }
        return task(message) ? ChildEnd::Done : ChildEnd::Failed;
    }
    if (child == 0) {
        ::close(report[0]);
        RunChild(task, report[1]);
    }
    ::close(report[1]);
    std::string text;
    bool cancelled = false;
    for (;;) {
        pollfd fds[2] = { { report[0], POLLIN, 0 }, { cancelFd, POLLIN, 0 } };
        // A negative cancelFd leaves the second entry out, so nothing can cancel the task.
        const int rc = ::poll(fds, cancelFd >= 0 ? 2 : 1, -1);
        if (rc < 0 && errno == EINTR)
            continue;
        // Looked at before the report, so a cancel wins when both are ready.
        if (rc > 0 && cancelFd >= 0 && (fds[1].revents & POLLIN)) {
            cancelled = true;
            ::kill(child, SIGKILL);
            break;
        }
        char buffer[512];
        // Reached on a hang-up without data too; read then returns 0 and ends the loop.
        const ssize_t n = ::read(report[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(report[0]);
    int status = 0;
    // Also needed after SIGKILL, or the child would remain as a zombie.
    WaitFor(child, status);
    if (cancelled)
        return ChildEnd::Cancelled;
    if (text.empty()) {
        message = WIFSIGNALED(status) ? "ended by signal " + std::to_string(WTERMSIG(status)) + " ("
                + ::strsignal(WTERMSIG(status)) + ")"
                                      : std::string("ended without a report");
        return ChildEnd::Lost;
    }
    // A report of "0disk full" becomes the message "disk full" and Failed.
    message = text.substr(1);
    return text[0] == '1' ? ChildEnd::Done : ChildEnd::Failed;
}

} // namespace cli
