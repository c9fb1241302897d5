// The file thread of one engine: reads the file in chunks of 2048 bytes, writes each through the
// engine's one write path and posts the progress and the end of the transmission.
//
// Errors: a file that does not open is kept for TakeOpenError; bytes that never went out are added to
// the shared m_nFileUnwritten: on a failed device the whole rest of the file, not only the chunk under
// way. Result tells how the transmission ended and how much of the file went. The thread posts its end of
// transmission whatever happened.
//
// Threads: Start, Wake, Join and the destructor belong to the window's thread; Run is the file thread,
// which touches only the engine's shared state and its write path.
#pragma once

#include "comm/CWakeFd.h"
#include "comm/FileSendResult.h"
#include "records/Types.h"

#include <cstdint>
#include <string>
#include <thread>
#include <utility>

struct CCommShared;
class CCommTransmitter;

class CFileSender {
public:
    static constexpr std::size_t kChunkSize = 2048;

    // `line` is the write path that every chunk goes through.
    CFileSender(CCommShared& shared, CCommTransmitter& line);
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

    // True on the file thread of the engine whose state is `shared`: its writes wait for the line
    // instead of giving bytes up.
    static bool OnFileThreadOf(const CCommShared& shared);

    // Why the last file could not be opened (empty when it was); read on the window's thread after
    // Join, which orders it after the file thread's write.
    std::string TakeOpenError() { return std::exchange(m_strOpenError, {}); }
    // How the last transmission ended; read on the window's thread after Join, like TakeOpenError. It
    // stays until the next Start.
    const FileSendResult& Result() const { return m_result; }

private:
    void Run(CString path);

    CCommShared& m_shared;
    CCommTransmitter& m_line;
    std::thread m_thread;
    CWakeFd m_wake;
    std::string m_strOpenError;
    FileSendResult m_result;
};
