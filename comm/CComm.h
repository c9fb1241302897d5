// The serial port engine: opens the connector that a communication record names, applies its line
// settings, runs the watch thread that notifies the owning window, and reads and writes bytes.
//
// Errors: operations report by their results; a failed open or configure keeps the reason in
// LastError() and LastErrorText() (the strerror text plus a hint) for the window to show.
//
// Threads: every operation belongs to the window's thread, except ReadBytes, WriteByte and Send, which
// the file thread calls as well, and GetLastEvent / GetInputCount / IsOpen, which are safe anywhere.
// The watch thread only drains the port into the engine's receive queue and posts notifications to the
// engine's own target; it never calls the target while holding a lock of the engine.
#pragma once

#include "comm/CCommError.h"
#include "comm/CEvent.h"
#include "comm/CLineLock.h"
#include "comm/CWakeFd.h"
#include "comm/NotifyTarget.h"
#include "records/Types.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <string>

class CCommParameter;
class CCommReceiveQueue;
class CWatchThread;
class ITermiosControl;

// Transmission collaborators (declared by the transmission side of comm/).
class CTerminalParameter;
class CCommandFile;
class ITransmitStatus;
class ISerialNumberSource;
class IEchoSink;
class CFileSender;

// "COMn" names and the device paths they stand for, as the profile's "Ports" section gives them.
using PortMap = std::map<std::string, std::string>;

class CComm {
public:
    CComm();
    ~CComm();
    CComm(const CComm&) = delete;
    CComm& operator=(const CComm&) = delete;

    // ---- Port layer -----------------------------------------------------------------------------
    // Records the window that receives this engine's notifications (null: notifications are dropped
    // without waiting). FALSE when the engine's wake-up descriptor could not be created; such an engine
    // opens no port. The target must outlive the engine: the destructor drops every later post and joins
    // the threads, so a post under way may still reach the target while the engine is destroyed.
    BOOL Create(INotifyTarget* target);

    // Chooses the back end, reopens the port, applies the line settings, starts the watch thread and
    // raises DTR. FALSE when the port did not open or refused the settings (see LastError).
    BOOL Configure(const CCommParameter& parameter);

    // TRUE opens m_strPort with the current back end; FALSE stops the watch thread, lowers DTR, purges
    // and closes. Closing a closed port does nothing.
    BOOL SetPortOpen(BOOL open);
    BOOL IsOpen() const { return m_hComm.load() >= 0; }

    // Low 16 bits of the last event code the watch thread recorded (kEvent* of NotifyTarget.h).
    WORD GetLastEvent() const { return static_cast<WORD>(m_nLastEvent.load()); }

    // Bytes waiting in the engine's receive queue, clamped to 65535; 0 while closed.
    WORD GetInputCount();
    // The same count without the 16-bit clamp.
    std::size_t GetInputCountFull();

    // Everything waiting, zero bytes included (may be more than GetInputCount reports); empty when closed.
    CString ReadAvailable();
    // Up to count waiting bytes into buffer; never blocks. Returns the number of bytes copied.
    int ReadBytes(char* buffer, int count);

    // Writes one byte. FALSE when closed; a byte that cannot go out in time is given up silently
    // (counted in GetDroppedWriteCount) and TRUE is returned all the same.
    BOOL WriteByte(BYTE byte);
    // Writes every character of text in order when the port is open, with the same rule per byte.
    void Send(CString text);

    CommError LastError() const;
    std::string LastErrorText() const;

    // The handshake: reset by the watch thread before each notification, set by the window when it has
    // handled one. Created set.
    CEvent m_hHandshake { true };

    // ---- Linux additions ------------------------------------------------------------------------
    // The "COMn" -> device path map (the profile's "Ports" section). Unmapped COMn opens /dev/ttyS(n-1).
    void SetPortMap(PortMap map);
    // Device path that a connector stands for with the Win32-style back end; empty when it names none.
    static std::string DevicePathFor(const std::string& connector, const PortMap& map);
    // Device paths of the serial devices that are there, under DeviceRoot(): every serial/by-id link,
    // then ttyUSB*, ttyACM* and the ttyS* with a UART behind them, each in natural order (ttyUSB2
    // before ttyUSB10).
    static CStringArray ListSerialDevices();
    // TRUE when the name selects the USB converter back end ("FT" or "QZ" anywhere, case-sensitive).
    static bool SelectsFtdi(const std::string& connector);

    bool UsesFtdi() const { return m_bUseFtdi; }
    const CString& GetPort() const { return m_strPort; }
    // Device path that the last open used (or tried).
    const std::string& GetDevicePath() const { return m_strDevicePath; }
    // TRUE from the moment the watch thread saw the device go away until the port is closed.
    bool IsConnectionLost() const { return m_bConnectionLost.load(); }
    // Bytes that a write gave up on since the port was opened.
    std::uint64_t GetDroppedWriteCount() const { return m_nDroppedWrites.load(); }

    // Tests replace the termios and modem-line calls (a pty has no modem lines). Null restores the
    // system's calls. Set it while the port is closed.
    void SetTermiosControl(ITermiosControl* control);

    // ==== Transmission (typed text, command strings, files) =====================================
    // This block belongs to the transmission side of comm/; its members are implemented in
    // CCommTransmit.cpp and the files next to it. All of them run on the window's thread, except
    // IsSendingFile (any thread) and WriteLine (any thread; the file thread writes through it).
    //
    // Writing: WriteLine is the one write path of the engine (port layer: Send and WriteBlock call it).
    // It writes a block with as few write() calls as the device takes. On the file thread it waits while
    // flow control holds the line and never gives a byte up; StopTransmission and closing the port end
    // the wait. On any other thread it waits at most kWindowWriteBoundMs for the whole block and counts
    // what it could not write (GetDroppedWriteCount), reported through ITransmitStatus. It takes
    // m_writeMutex itself. ClosePort calls InterruptWrites() before it takes m_writeMutex, so a writer
    // waiting for a held line lets go at once.
    BOOL OnChar(unsigned c);
    BOOL SendCommand(CString command);
    BOOL StartFileSend(CString path);
    BOOL OnSendProgress(std::uintptr_t sent, std::intptr_t total);
    BOOL OnEndOfTransmission();
    void StopTransmission();
    bool IsSendingFile() const { return m_bSendingFile.load(); }
    void SetTerminal(const CTerminalParameter* terminal);
    void SetCommandFile(CCommandFile* commandFile);
    void SetTransmitStatus(ITransmitStatus* status);
    void SetSerialNumberSource(ISerialNumberSource* source);
    void SetEchoSink(IEchoSink* sink);
    // Waits for the file thread to end (after the end of transmission was posted); for the command-line
    // tool and tests. Returns at once when no file thread runs.
    void JoinFileThread();

    static constexpr int kWindowWriteBoundMs = 250;
    // Bytes written; fewer than size when the port closed, the device failed, a stop ended the wait, or
    // (off the file thread) the bound elapsed.
    std::size_t WriteLine(const char* data, std::size_t size);
    // Makes a writer that waits for the line return at once (the port is closing).
    void InterruptWrites();
    // Waits until the device has sent everything written (its output queue is empty, then a short settle
    // for what the count cannot see), at most `timeout`; FALSE when bytes were still waiting or the port
    // is closed. Closing purges the output, so a program that sends and then closes calls this first.
    BOOL WaitUntilSent(std::chrono::milliseconds timeout);
    // ==== End of transmission block =============================================================

private:
    friend class CWatchThread;

    bool OpenPort();
    void ClosePort();
    bool ResolveDevice(std::string& path);
    bool ApplySettings(const CCommParameter& parameter);
    bool StartWatchThread();
    void StopWatchThread();
    void SetError(CommError error, const std::string& text);
    ITermiosControl& Control() const;

    // ---- Port layer state -----------------------------------------------------------------------
    CString m_strPort;
    std::string m_strDevicePath;
    PortMap m_mapPorts;
    bool m_bUseFtdi = false;
    std::atomic<int> m_hComm { -1 };
    std::atomic<bool> m_bActive { false };
    std::atomic<int> m_nLastEvent { 0 };
    std::atomic<bool> m_bConnectionLost { false };
    std::atomic<std::uint64_t> m_nDroppedWrites { 0 };
    std::atomic<INotifyTarget*> m_pNotifyTarget { nullptr };
    ITermiosControl* m_pControl = nullptr;
    std::unique_ptr<CCommReceiveQueue> m_pReceive;
    std::unique_ptr<CWatchThread> m_pWatchThread;
    CWakeFd m_wake; // wakes the watch thread: stop, handshake set, queue drained
    std::string WakeErrorText() const;
    // Set by the watch thread while it waits for the handshake with notifications still to post; only
    // then does setting the handshake wake it.
    std::atomic<bool> m_bWakeOnHandshake { false };
    static void OnHandshakeSet(void* engine);
    std::mutex m_writeMutex; // one writer at a time; a close waits for the write under way
    // Set while ClosePort runs. A writer that took m_writeMutex just before the close did (and so after its
    // InterruptWrites) would otherwise wait for a held line with the close waiting for it.
    std::atomic<bool> m_bClosing { false };
    mutable std::mutex m_errorMutex;
    CommError m_error = CommError::None;
    std::string m_strError;

    // ==== Transmission state (transmission side of comm/) =======================================
    friend class CFileSender;
    bool WaitForLine(int fd, std::uint64_t closeCount, bool fileThread, bool wasActive,
        std::chrono::steady_clock::time_point deadline);
    void Transmit(const CString& text);
    void ReportUnwritten(std::size_t unwritten, std::size_t size);

    CString m_strFileName;
    CString m_strHeldBack;
    std::atomic<bool> m_bSendingFile { false };
    std::time_t m_timeStart = 0;
    std::atomic<bool> m_bStopTransmission { false };
    std::atomic<std::uint64_t> m_nCloseCount { 0 }; // InterruptWrites calls so far
    // One writer at a time, taken before m_writeMutex; timed, so a window-thread write waits for a file
    // thread that holds the line no longer than its bound.
    CLineLock m_lineLock;
    std::atomic<std::uint64_t> m_nFileUnwritten { 0 }; // bytes of the running file that never went out
    // When a write of the window's thread last ran out of its bound. Soon after, the window's writes do not
    // wait again, so a command string of several parts blocks the window only once.
    std::chrono::steady_clock::time_point m_timeWindowWriteHeld {};
    const CTerminalParameter* m_pTerminal = nullptr;
    CCommandFile* m_pCommandFile = nullptr;
    ITransmitStatus* m_pTransmitStatus = nullptr;
    ISerialNumberSource* m_pSerialNumberSource = nullptr;
    IEchoSink* m_pEchoSink = nullptr;
    // Declared last: destroyed first, so the file thread has ended before anything it uses goes away.
    // The deleter lives beside CFileSender, so the port layer needs no complete type of it.
    static void DestroyFileSender(CFileSender* sender);
    std::unique_ptr<CFileSender, void (*)(CFileSender*)> m_pSendThread { nullptr, &CComm::DestroyFileSender };
    // ==== End of transmission state =============================================================
};
