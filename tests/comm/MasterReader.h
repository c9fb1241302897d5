// Reads a pty master on a thread of its own, at full speed or throttled, so a file can go out while the
// test thread plays the window.
#pragma once

#include <atomic>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <poll.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace vtest {

class MasterReader {
public:
    // `chunk` bytes per read, then `pause` (zero: as fast as the line goes).
    explicit MasterReader(int master, std::size_t chunk = 65536, std::chrono::microseconds pause = {})
        : m_master(master)
        , m_chunk(chunk)
        , m_pause(pause)
        , m_thread([this] { Run(); })
    {
    }
    ~MasterReader() { Stop(); }

    void Stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }

    std::string Data() const
    {
        std::lock_guard lock(m_mutex);
        return m_data;
    }
    std::size_t Size() const
    {
        std::lock_guard lock(m_mutex);
        return m_data.size();
    }
    // Waits until at least `size` bytes arrived; false after the timeout.
    bool WaitFor(std::size_t size, std::chrono::milliseconds timeout = std::chrono::seconds(30)) const
    {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        while (Size() < size) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    // Waits until nothing arrived for `quiet`.
    void WaitQuiet(std::chrono::milliseconds quiet = std::chrono::milliseconds(200)) const
    {
        std::size_t last = Size();
        for (;;) {
            std::this_thread::sleep_for(quiet);
            std::size_t now = Size();
            if (now == last)
                return;
            last = now;
        }
    }

private:
    void Run()
    {
        std::string buffer(m_chunk, '\0');
        while (!m_stop.load()) {
            pollfd p { m_master, POLLIN, 0 };
            if (::poll(&p, 1, 20) <= 0 || !(p.revents & POLLIN))
                continue;
            ssize_t n = ::read(m_master, buffer.data(), buffer.size());
            if (n > 0) {
                std::lock_guard lock(m_mutex);
                m_data.append(buffer.data(), static_cast<std::size_t>(n));
            }
            if (m_pause.count() > 0)
                std::this_thread::sleep_for(m_pause);
        }
    }

    int m_master;
    std::size_t m_chunk;
    std::chrono::microseconds m_pause;
    std::atomic<bool> m_stop { false };
    mutable std::mutex m_mutex;
    std::string m_data;
    std::thread m_thread; // last: starts after everything it uses
};

} // namespace vtest
