// A network printer for tests: a TCP listener on 127.0.0.1 that takes every connection a print
// backend makes and keeps the bytes of each, in order.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vtest {

class PrinterListener {
public:
    // Listens on a port the system chooses; Port() is 0 when that failed (Error() says why).
    PrinterListener();
    ~PrinterListener();
    PrinterListener(const PrinterListener&) = delete;
    PrinterListener& operator=(const PrinterListener&) = delete;

    int Port() const { return m_port; }
    const std::string& Error() const { return m_error; }
    std::string DeviceUri() const { return "socket://127.0.0.1:" + std::to_string(m_port); }

    // The bytes of every connection that has ended so far, one entry per connection; waits until at
    // least `count` have ended or the timeout elapsed.
    std::vector<std::string> Printouts(std::size_t count, std::chrono::milliseconds timeout);

private:
    void Run();

    int m_listen = -1;
    int m_stop[2] = { -1, -1 };
    int m_port = 0;
    std::string m_error;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_printouts;
    std::thread m_thread;
};

} // namespace vtest
