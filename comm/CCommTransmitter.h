// CCommTransmitter: the transmission side of one engine: typed characters, command strings with their
// special commands ("^$F", "^$S", "^$E"), file sending with its progress, and the engine's one write
// path. CComm owns one and forwards its transmission operations to it under the same names.
//
// Writing: WriteLine is the one write path of the engine (the port layer's Send and WriteByte call it).
// It writes a block with as few write() calls as the device takes. On the file thread it waits while
// flow control holds the line and never gives a byte up; StopTransmission and closing the port end the
// wait. On any other thread it waits at most kWindowWriteBoundMs for the whole block and counts what it
// could not write (the shared m_nDroppedWrites), reported through ITransmitStatus. It takes the shared
// m_writeMutex itself. A close calls InterruptWrites before it takes m_writeMutex, so a writer waiting
// for a held line lets go at once.
//
// Errors: operations report by their results and through ITransmitStatus; a file that does not open is
// reported at the end of its transmission (ReportFileNotSent).
//
// Threads: every member runs on the window's thread, except IsSendingFile (any thread) and WriteLine
// (any thread; the file thread writes through it).
#pragma once

#include "records/Types.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>

struct CCommShared;
struct FileSendResult;
class CCommandFile;
class CFileSender;
class CTerminalParameter;
class IEchoSink;
class ISerialNumberSource;
class ITransmitStatus;

class CCommTransmitter {
public:
    static constexpr int kWindowWriteBoundMs = 250;

    explicit CCommTransmitter(CCommShared& shared);
    // Stops a running transmission and waits for its thread.
    ~CCommTransmitter();
    CCommTransmitter(const CCommTransmitter&) = delete;
    CCommTransmitter& operator=(const CCommTransmitter&) = delete;

    BOOL OnChar(unsigned c);
    BOOL SendCommand(CString command);
    BOOL StartFileSend(CString path);
    BOOL OnSendProgress(std::uintptr_t sent, std::intptr_t total);
    BOOL OnEndOfTransmission();
    void StopTransmission();
    bool IsSendingFile() const { return m_bSendingFile.load(); }
    void JoinFileThread();
    // How the last file transmission ended; null before the first. Valid once the file thread was
    // joined (JoinFileThread, or OnEndOfTransmission).
    const FileSendResult* LastFileResult() const;
    const CString& FileName() const { return m_strFileName; }

    void SetTerminal(const CTerminalParameter* terminal) { m_pTerminal = terminal; }
    void SetCommandFile(CCommandFile* commandFile) { m_pCommandFile = commandFile; }
    void SetTransmitStatus(ITransmitStatus* status) { m_pTransmitStatus = status; }
    void SetSerialNumberSource(ISerialNumberSource* source) { m_pSerialNumberSource = source; }
    void SetEchoSink(IEchoSink* sink) { m_pEchoSink = sink; }

    // Bytes written; fewer than size when the port closed, the device failed, a stop ended the wait, or
    // (off the file thread) the bound elapsed.
    std::size_t WriteLine(const char* data, std::size_t size);
    // Makes a writer that waits for the line return at once (the port is closing).
    void InterruptWrites();

private:
    bool IsOpen() const;
    // True when the line takes bytes again; false when the wait gave up (deviceFailed tells a tty that
    // hung up from a stop, a close or the bound).
    bool WaitForLine(int fd, std::uint64_t closeCount, bool fileThread, bool wasActive,
        std::chrono::steady_clock::time_point deadline, bool& deviceFailed);
    void Transmit(const CString& text);
    void ReportUnwritten(std::size_t unwritten, std::size_t size);

    CCommShared& m_shared;
    CString m_strFileName;
    CString m_strHeldBack;
    std::atomic<bool> m_bSendingFile { false };
    std::time_t m_timeStart = 0;
    // When a write of the window's thread last ran out of its bound. Soon after, the window's writes do
    // not wait again, so a command string of several parts blocks the window only once.
    std::chrono::steady_clock::time_point m_timeWindowWriteHeld {};
    const CTerminalParameter* m_pTerminal = nullptr;
    CCommandFile* m_pCommandFile = nullptr;
    ITransmitStatus* m_pTransmitStatus = nullptr;
    ISerialNumberSource* m_pSerialNumberSource = nullptr;
    IEchoSink* m_pEchoSink = nullptr;
    // Declared last: destroyed first, so the file thread has ended before anything it uses goes away.
    std::unique_ptr<CFileSender> m_pSendThread;
};
