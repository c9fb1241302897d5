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

#include "comm/CEvent.h"
#include "comm/NotifyTarget.h"
#include "records/Types.h"

#include <atomic>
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

enum class CommError {
    None,
    DeviceNotFound, // no such device, no such COM mapping, no converter with that serial number
    Permission, // the device exists but may not be opened
    Busy, // another program (or another engine) has the port
    Resource, // the device failed (I/O error, unplugged) or a system resource ran out
    Settings, // the line refused the settings, or the device is not a serial line
    NotOpen, // the operation needs an open port
};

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
    // without waiting). FALSE when the engine's wake-up descriptor could not be created.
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

    // Writes one byte. FALSE when closed; a write that stays blocked longer than a second is given up
    // silently (counted in GetDroppedWriteCount) and TRUE is returned all the same.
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
    // CCommTransmit.cpp and the files next to it.
    BOOL OnChar(unsigned c);
    BOOL SendCommand(CString command);
    BOOL StartFileSend(CString path);
    BOOL OnSendProgress(std::uintptr_t sent, std::intptr_t total);
    BOOL OnEndOfTransmission();
    void StopTransmission();
    bool IsSendingFile() const;
    void SetTerminal(const CTerminalParameter* terminal);
    void SetCommandFile(CCommandFile* commandFile);
    void SetTransmitStatus(ITransmitStatus* status);
    void SetSerialNumberSource(ISerialNumberSource* source);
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
    bool WriteBlock(const char* data, std::size_t size);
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
    int m_hWake = -1; // eventfd that wakes the watch thread: stop, handshake set, queue drained
    std::mutex m_writeMutex; // one writer at a time; a close waits for the write under way
    mutable std::mutex m_errorMutex;
    CommError m_error = CommError::None;
    std::string m_strError;

    // ==== Transmission state (transmission side of comm/) =======================================
    // ==== End of transmission state =============================================================
};
