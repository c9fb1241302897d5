// The test printer's accept loop: one connection at a time, as a printer's raw port serves them.
#include "tests/printer/PrinterListener.h"

#include "tests/support/Slowdown.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vtest {

// The port is left at 0, so the kernel picks a free one and getsockname reads it back. On failure
// m_error is set and no thread starts.
PrinterListener::PrinterListener()
{
    m_listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(addr);
    if (m_listen < 0 || bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0
        || listen(m_listen, 8) != 0 || getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len) != 0
        || pipe2(m_stop, O_CLOEXEC) != 0) {
        m_error = "cannot listen on 127.0.0.1: " + std::string(std::strerror(errno));
        return;
    }
    m_port = ntohs(addr.sin_port);
    // Started last, because Run uses m_listen and m_stop without a lock.
    m_thread = std::thread([this] { Run(); });
}

PrinterListener::~PrinterListener()
{
    // Run polls without a timeout, so a byte in the pipe is what wakes it. The descriptors are
    // closed only after the join, when the thread no longer uses them.
    if (m_thread.joinable()) {
        char c = 0;
        (void)!write(m_stop[1], &c, 1);
        m_thread.join();
    }
    for (int fd : { m_listen, m_stop[0], m_stop[1] })
        if (fd >= 0)
            close(fd);
}

// Everything a client sends until it closes its side becomes one printout, even if that is
// nothing. A connection cut off by the destructor is dropped unrecorded.
void PrinterListener::Run()
{
    for (;;) {
        pollfd fds[2] = { { m_stop[0], POLLIN, 0 }, { m_listen, POLLIN, 0 } };
        if (poll(fds, 2, -1) < 0 && errno != EINTR)
            return;
        if (fds[0].revents)
            return;
        if (!(fds[1].revents & POLLIN))
            continue;
        int conn = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (conn < 0)
            continue;
        std::string data;
        char buf[65536];
        for (;;) {
            pollfd c[2] = { { m_stop[0], POLLIN, 0 }, { conn, POLLIN, 0 } };
            if (poll(c, 2, -1) < 0 && errno != EINTR)
                break;
            if (c[0].revents) {
                close(conn);
                return;
            }
            ssize_t n = read(conn, buf, sizeof(buf));
            if (n > 0)
                data.append(buf, static_cast<std::size_t>(n));
            else if (n == 0 || errno != EINTR)
                break;
        }
        close(conn);
        // Locked only once the connection is finished, so Printouts never sees half a job.
        std::lock_guard lock(m_mutex);
        m_printouts.push_back(std::move(data));
        m_changed.notify_all();
    }
}

std::vector<std::string> PrinterListener::Printouts(std::size_t count, std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    // The predicate returns at once if enough printouts are already there. The result is the full
    // list, which can be shorter than count after a timeout, or longer.
    m_changed.wait_for(lock, timeout * kSlowdown, [&] { return m_printouts.size() >= count; });
    return m_printouts;
}

} // namespace vtest
