// The file thread of one engine: reads the file in chunks of 2048 bytes, writes each through the
// engine's one write path and posts the progress and the end of the transmission.
//
// Files are opened without blocking (a FIFO that nobody writes would hold open() for ever, out of reach
// of Stop Transmission and of a close). A regular file goes out in whole chunks, counted whole, with its
// length as the total of each progress message. A stream (a pipe, a socket, a character device such as
// /dev/zero) goes out as it comes until its end, Stop Transmission or a close; its progress messages
// count the bytes read and carry the total -1, as its length is not known. Anything else (a folder, a
// block device) is not sent: it does not open, and the reason says what it is.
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

// A file to send, opened: its descriptor (non-blocking for a stream), its length, and for a stream what
// kind of file it is; or, when it is none to send, the sentence that says why ("Cannot send file
// /tmp: it is a folder, not a file to send").
struct FileToSend {
    int fd = -1;
    bool stream = false;
    std::uint64_t length = 0; // a regular file's
    std::string error;
};

FileToSend OpenFileToSend(const std::string& path);

// What a file that is not a regular file is, in words: "a pipe", "a socket", "a character device",
// "a folder", "a block device"; empty for a regular file.
std::string FileKindText(unsigned mode);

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
    void Send(const FileToSend& file, FileSendResult& result);
    // Reads the next chunk into `chunk` (kChunkSize bytes): a regular file's whole but its last, a
    // stream's bytes as they come, after a wait. False when Stop Transmission or a close ended the wait.
    bool ReadChunk(const FileToSend& file, char* chunk, std::size_t& n, bool& readFailed, bool wasActive);
    // Waits until a stream has bytes (or its end) to read: false when Stop Transmission or a close came
    // first.
    bool WaitForStream(int fd, bool wasActive);

    CCommShared& m_shared;
    CCommTransmitter& m_line;
    std::thread m_thread;
    CWakeFd m_wake;
    std::string m_strOpenError;
    FileSendResult m_result;
};
