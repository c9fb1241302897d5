// The instrument simulator: a raw pty that sends rounds of texts, answers requests, floods balance
// lines and records what it receives.
#include "cli/Simulator.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace cli {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kOutputChunk = 64 * 1024;
constexpr std::size_t kMaxQueuedRounds = 1024 * 1024;
// After the linger time, how long unread bytes may still wait for the other side before exit.
constexpr auto kDrainGrace = std::chrono::seconds(5);

int MsUntil(Clock::time_point when)
{
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(when - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(ms, 0, 60000));
}

} // namespace

bool SplitAnswer(const std::string& text, std::string& request, std::string& reply)
{
    std::size_t eq = text.find('=', 1);
    if (eq == std::string::npos)
        return false;
    request = text.substr(0, eq);
    reply = text.substr(eq + 1);
    return true;
}

std::string FloodLine(std::uint64_t i)
{
    // A balance printing stable and unstable weighings, as a lab balance does in continuous mode.
    double grams = 100.0 + static_cast<double>((i * 7919) % 200000) / 10000.0;
    char line[64];
    int n = std::snprintf(line, sizeof line, "%c %11.4f g\r\n", i % 5 == 0 ? 'D' : 'S', grams);
    return std::string(line, static_cast<std::size_t>(n));
}

std::string FloodText(std::size_t bytes)
{
    std::string out;
    for (std::uint64_t i = 0; out.size() < bytes; ++i)
        out += FloodLine(i);
    out.resize(bytes);
    return out;
}

Simulator::Simulator(SimulatorOptions options)
    : m_options(std::move(options))
{
    for (const auto& answer : m_options.answers)
        m_longestRequest = std::max(m_longestRequest, answer.first.size());
}

Simulator::~Simulator()
{
    if (m_linked)
        ::unlink(m_options.linkPath.c_str());
    if (m_master >= 0)
        ::close(m_master);
    if (m_slave >= 0)
        ::close(m_slave);
}

bool Simulator::Open()
{
    // Before the slave's path is printed: whoever reads it may stop the simulator at once.
    if (!m_stopSignals.Ok()) {
        m_error = std::string("signalfd: ") + std::strerror(m_stopSignals.ErrorCode());
        return false;
    }
    m_stopSignals.Catch();
    std::signal(SIGPIPE, SIG_IGN);
    termios raw {};
    cfmakeraw(&raw);
    raw.c_cflag |= CLOCAL | CREAD;
    cfsetispeed(&raw, B9600);
    cfsetospeed(&raw, B9600);
    char name[256] = {};
    if (::openpty(&m_master, &m_slave, name, &raw, nullptr) != 0) {
        m_error = std::string("Cannot open a pseudo-terminal: ") + std::strerror(errno);
        m_bPtyFailed = true;
        return false;
    }
    m_slavePath = name;
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    ::fcntl(m_master, F_SETFD, FD_CLOEXEC);
    ::fcntl(m_slave, F_SETFD, FD_CLOEXEC);

    if (!m_options.linkPath.empty()) {
        // Replace an old link of an earlier run, never a file that is not a link.
        struct stat st { };
        if (::lstat(m_options.linkPath.c_str(), &st) == 0) {
            if (!S_ISLNK(st.st_mode)) {
                m_error = m_options.linkPath + " exists and is not a symbolic link.";
                return false;
            }
            ::unlink(m_options.linkPath.c_str());
        }
        if (::symlink(m_slavePath.c_str(), m_options.linkPath.c_str()) != 0) {
            m_error = "Cannot create the link " + m_options.linkPath + ": " + std::strerror(errno);
            return false;
        }
        m_linked = true;
    }
    if (!m_options.recordPath.empty()) {
        m_record = std::make_unique<std::ofstream>(m_options.recordPath, std::ios::binary | std::ios::trunc);
        if (!*m_record) {
            m_error = "Cannot write " + m_options.recordPath + ".";
            return false;
        }
    }
    return true;
}

void Simulator::Queue(const std::string& bytes)
{
    m_out += bytes;
}

bool Simulator::FlushOutput()
{
    for (;;) {
        // Keep the flood topped up a chunk at a time, so a large flood never sits in memory whole.
        while (m_floodQueued < m_options.floodBytes && m_out.size() - m_outHead < kOutputChunk) {
            std::string line = FloodLine(m_floodLine++);
            line.resize(std::min(line.size(), m_options.floodBytes - m_floodQueued));
            m_floodQueued += line.size();
            m_out += line;
        }
        if (m_outHead == m_out.size())
            break;
        ssize_t n = ::write(m_master, m_out.data() + m_outHead, m_out.size() - m_outHead);
        if (n > 0) {
            m_outHead += static_cast<std::size_t>(n);
            m_sent += static_cast<std::uint64_t>(n);
            if (m_outHead > kOutputChunk) {
                m_out.erase(0, m_outHead);
                m_outHead = 0;
            }
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN)
            break; // the line is full; poll() says when it takes more
        return false;
    }
    if (m_outHead == m_out.size()) {
        m_out.clear();
        m_outHead = 0;
    }
    return true;
}

void Simulator::Received(const char* data, std::size_t size)
{
    m_received += size;
    if (m_record && !m_recordFailed) {
        m_record->write(data, static_cast<std::streamsize>(size));
        m_record->flush();
        // A record with holes would pass for what the other side sent; Run ends with an error instead.
        if (!*m_record) {
            m_recordFailed = true;
            m_error = "Cannot write " + m_options.recordPath + ": " + std::strerror(errno);
        }
    }
    if (m_options.answers.empty())
        return;
    // Byte by byte, so every request that a block completes is answered, in order.
    for (std::size_t i = 0; i < size; ++i) {
        m_tail.push_back(data[i]);
        if (m_tail.size() > m_longestRequest)
            m_tail.erase(0, m_tail.size() - m_longestRequest);
        for (const auto& [request, reply] : m_options.answers)
            if (m_tail.size() >= request.size()
                && m_tail.compare(m_tail.size() - request.size(), request.size(), request) == 0)
                Queue(reply);
    }
}

std::size_t Simulator::SlaveInputWaiting() const
{
    int waiting = 0;
    return ::ioctl(m_slave, FIONREAD, &waiting) == 0 && waiting > 0 ? static_cast<std::size_t>(waiting) : 0;
}

int Simulator::Run()
{
    if (!m_stopSignals.Caught()) {
        m_error = "the simulator is not open";
        return 1;
    }
    const bool hasWork = !m_options.sends.empty() || m_options.floodBytes > 0;
    const bool endless = !hasWork || (m_options.repeat == 0 && !m_options.sends.empty());
    int roundsLeft = m_options.sends.empty() ? 0 : m_options.repeat;
    auto nextRound = Clock::now();
    std::optional<Clock::time_point> doneAt;
    bool emptyBefore = false;
    int status = 0;
    char buf[4096];

    for (;;) {
        auto now = Clock::now();
        // A round waits while a megabyte is still queued, so a line that nobody reads never makes the
        // simulator grow without bound; the round is sent late rather than lost.
        bool roomForRound = m_out.size() - m_outHead < kMaxQueuedRounds;
        if (!m_options.sends.empty() && (m_options.repeat == 0 || roundsLeft > 0) && now >= nextRound
            && roomForRound) {
            for (const std::string& text : m_options.sends)
                Queue(text);
            if (roundsLeft > 0)
                --roundsLeft;
            nextRound = now + std::chrono::milliseconds(m_options.intervalMs);
        }
        if (!FlushOutput()) {
            m_error = std::string("write: ") + std::strerror(errno);
            status = 1;
            break;
        }
        bool outputDone = m_out.empty() && m_floodQueued >= m_options.floodBytes;
        if (!endless && roundsLeft == 0 && outputDone && !doneAt)
            doneAt = Clock::now();
        if (doneAt) {
            auto lingerEnd = *doneAt + std::chrono::milliseconds(m_options.lingerMs);
            // Closing the master hangs the slave up and discards what it has not read, so leave once the
            // linger time has passed and the other side has read everything, or the grace time for reading
            // is over too. FIONREAD sees only the line discipline's buffer, not bytes still on their way
            // into it, so it must read zero twice, one poll round apart.
            bool empty = SlaveInputWaiting() == 0;
            bool drained = empty && emptyBefore;
            emptyBefore = empty;
            if (Clock::now() >= lingerEnd && (drained || Clock::now() >= lingerEnd + kDrainGrace))
                break;
        }

        int timeout = -1;
        if (!m_options.sends.empty() && (m_options.repeat == 0 || roundsLeft > 0) && roomForRound)
            timeout = MsUntil(nextRound);
        if (doneAt)
            timeout = timeout < 0 ? 20 : std::min(timeout, 20);
        pollfd fds[2] = { { m_master, static_cast<short>(POLLIN | (m_out.empty() ? 0 : POLLOUT)), 0 },
            { m_stopSignals.ReadFd(), POLLIN, 0 } };
        int rc = ::poll(fds, 2, timeout);
        if (rc < 0 && errno != EINTR) {
            m_error = std::string("poll: ") + std::strerror(errno);
            status = 1;
            break;
        }
        if (rc > 0 && (fds[1].revents & POLLIN))
            break;
        if (rc > 0 && (fds[0].revents & POLLIN)) {
            ssize_t n;
            while ((n = ::read(m_master, buf, sizeof buf)) > 0)
                Received(buf, static_cast<std::size_t>(n));
            if (m_recordFailed) {
                status = 1;
                break;
            }
        }
    }
    return status;
}

} // namespace cli
