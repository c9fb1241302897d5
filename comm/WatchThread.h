// The watch thread of one engine: waits on the port and on the engine's wake-up descriptor, drains
// received bytes into the receive queue and posts one notification at a time to the engine's target.
//
// Errors: none reported; a device that goes away is told as kComConnectionLost, and a failing poll()
// ends the thread (traced).
//
// Threads: Start and Stop belong to the window's thread; everything else runs on the thread itself,
// which touches only the engine's shared state, the termios seam and its own descriptor.
#pragma once

#include <string>
#include <thread>

struct CCommShared;
class ITermiosControl;

class CWatchThread {
public:
    // `devicePath` only names the device in the trace.
    CWatchThread(CCommShared& shared, ITermiosControl& control, int fd, std::string devicePath);
    ~CWatchThread();
    CWatchThread(const CWatchThread&) = delete;
    CWatchThread& operator=(const CWatchThread&) = delete;

    // False when the thread could not be started.
    bool Start();
    // Ends the thread, whether it waits for an event or for the handshake, and waits for its end. The
    // engine has cleared its running flag before.
    void Stop();

private:
    void Run();
    void Loop();

    CCommShared& m_shared;
    ITermiosControl& m_control;
    int m_fd;
    std::string m_strDevicePath;
    std::thread m_thread;
};
