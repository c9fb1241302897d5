// The watch thread of one engine: waits on the port and on the engine's wake-up descriptor, drains
// received bytes into the receive queue and posts one notification at a time to the engine's target.
//
// Threads: Start and Stop belong to the window's thread; everything else runs on the thread itself.
#pragma once

#include <thread>

class CComm;

class CWatchThread {
public:
    CWatchThread(CComm& engine, int fd);
    ~CWatchThread();
    CWatchThread(const CWatchThread&) = delete;
    CWatchThread& operator=(const CWatchThread&) = delete;

    // False when the thread could not be started.
    bool Start();
    // Ends the thread, whether it waits for an event or for the handshake, and waits for its end. The
    // engine has cleared its active flag before.
    void Stop();

private:
    void Run();
    void Loop();

    CComm& m_engine;
    int m_fd;
    std::thread m_thread;
};
