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
    // What the loop keeps between its rounds; the thread's own.
    struct LoopState {
        unsigned pending = 0; // events seen and not told yet (the bits of WatchThread.cpp's Pending)
        bool outstanding = false; // a notification was posted and its handshake is not set yet
        bool watchingPort = true; // false once the device went away
        bool haveModem = false;
        bool haveCounters = false;
        int modemBits = 0;
        int errorCount = 0;
    };

    void Run();
    // Posts what is pending, one round at a time, until the window stops the thread.
    void Loop();
    // Tells the first pending event in their fixed order.
    void PostNext();
    // Waits in poll() for the port, the wake-up descriptor or the modem lines' time; false when poll()
    // failed for good.
    bool WaitForEvents();
    // Takes what the tty holds into the receive queue.
    void Drain();
    // The device went away: told once, and the port is no longer watched.
    void Lose();
    // CTS and DSR changes and line errors, on devices that report them.
    void CheckLines();

    CCommShared& m_shared;
    ITermiosControl& m_control;
    int m_fd;
    std::string m_strDevicePath;
    LoopState m_state;
    std::thread m_thread;
};
