// A pseudo-terminal pair for tests: the code under test opens the slave by its path, the test plays the
// instrument on the master. The slave is raw from the start, like a serial line.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

namespace vtest {

using namespace std::chrono_literals;

// Waits until fd is readable (or has hung up); false when the timeout elapsed first.
bool WaitReadable(int fd, std::chrono::milliseconds timeout);

class PtyPair {
public:
    // Opens the pair; Ok() tells whether that worked (Error() has the reason).
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    bool Ok() const { return m_master >= 0; }
    const std::string& Error() const { return m_error; }

    int Master() const { return m_master; }
    // The fixture keeps its own slave descriptor open so that nothing written before the code under test
    // opens the slave is lost and closing that code's descriptor never hangs up the master.
    int Slave() const { return m_slave; }
    const std::string& SlavePath() const { return m_slavePath; }

    // Writes all of data to the master; false on error or when the line stays blocked past timeout.
    bool WriteMaster(std::string_view data, std::chrono::milliseconds timeout = 5s);
    // Reads exactly count bytes from the master, or what arrived until timeout.
    std::string ReadMaster(std::size_t count, std::chrono::milliseconds timeout = 5s);
    // Reads until the bytes read end with suffix, or until timeout.
    std::string ReadMasterUntil(std::string_view suffix, std::chrono::milliseconds timeout = 5s);
    // Whatever arrives within quiet of the last byte (first byte awaited for at most firstTimeout).
    std::string ReadMasterAvailable(
        std::chrono::milliseconds firstTimeout, std::chrono::milliseconds quiet = 50ms);

    // Closing the master makes the slave hang up (the device went away).
    void CloseMaster();
    void CloseSlave();

private:
    int m_master = -1;
    int m_slave = -1;
    std::string m_slavePath;
    std::string m_error;
};

} // namespace vtest
