// The file thread of one engine: reads the file in chunks of 2048 bytes, writes each through the
// engine's one write path and posts the progress and the end of the transmission.
//
// Threads: Start, Wake, Join and the destructor belong to the window's thread; Run is the file thread.
#pragma once

#include <string>
#include <utility>

#include "comm/CWakeFd.h"
#include "records/Types.h"

#include <thread>

class CComm;

class CFileSender {
public:
    static constexpr std::size_t kChunkSize = 2048;

    explicit CFileSender(CComm& engine);
    // Stops a running transmission and waits for the thread.
    ~CFileSender();
    CFileSender(const CFileSender&) = delete;
    CFileSender& operator=(const CFileSender&) = delete;

    // Starts the thread for `path` (an earlier thread has ended: it posted its end of transmission before
    // the window cleared its sending flag). False when no thread could be started.
    bool Start(const CString& path);
    // Waits for the thread to end; returns at once when none runs.
    void Join();
    // Wakes the thread when it waits for the line, so that it looks at the stop and close requests.
    void Wake();
    // The doorbell that Wake rings; the writer polls it beside the port.
    int WakeFd() const { return m_wake.Fd(); }
    // Empties the doorbell after a wake-up.
    void Drain();

    // True on the file thread of `engine`: its writes wait for the line instead of giving bytes up.
    static bool OnFileThreadOf(const CComm& engine);

    // Why the last file could not be opened (empty when it was); read on the window's thread after
    // Join, which orders it after the file thread's write.
    std::string TakeOpenError() { return std::exchange(m_strOpenError, {}); }

private:
    void Run(CString path);

    CComm& m_engine;
    std::thread m_thread;
    CWakeFd m_wake;
    std::string m_strOpenError;
};
