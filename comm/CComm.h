// The serial port engine: opens the connector that a communication record names, applies its line
// settings, runs the watch thread that notifies the owning window, and reads and writes bytes.
//
// Errors: operations report by their results; a failed open or configure keeps the reason in
// LastError() and LastErrorText() (a whole sentence naming the next step: the devices that exist, the
// program that holds the port, the group to join) for the window to show as it is; a configure that
// connected with something to say keeps it in ConnectWarnings().
//
// Threads: every operation belongs to the window's thread, except ReadBytes, WriteByte and Send, which
// the file thread calls as well, and GetLastEvent / GetInputCount / IsOpen / IsClosing / CutCloseShort,
// which are safe anywhere.
// The watch thread only drains the port into the engine's receive queue and posts notifications to the
// engine's own target; it never calls the target while holding a lock of the engine.
//
// This header is the engine's interface; its state (what its threads share, the watch thread, the
// transmission side, the close's drain) is a private class of comm/ (CCommImpl.h).
#pragma once

#include "comm/ByteArrival.h"
#include "comm/CCloseDrain.h"
#include "comm/CCommError.h"
#include "comm/CEvent.h"
#include "comm/FileSendResult.h"
#include "comm/NotifyTarget.h"
#include "records/Types.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CCommandFile;
class CCommParameter;
class CTerminalParameter;
class IEchoSink;
class ISerialNumberSource;
class ITermiosControl;
class ITerminalControl;
class ITransmitStatus;

// "COMn" names and the device paths they stand for, as the profile's "Ports" section gives them.
using PortMap = std::map<std::string, std::string>;

class CComm {
    class CImpl;
    // Declared first: it is built before the handshake reference below binds to it.
    std::unique_ptr<CImpl> m_pImpl;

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
    // As above, for a window whose engine has a terminal control: the engine keeps the pointer (the
    // window owns the control, which must outlive the engine's use of it), gives it the settings of
    // SetupTerminal and shows the local echo of typed characters on it.
    BOOL Create(INotifyTarget* target, ITerminalControl* control);
    ITerminalControl* GetControl() const;

    // A terminal window's set-up: Configure(parameter), then the fourteen settings of the control in
    // their fixed order (a scroll-back of 20 rows with the scroll bar, 0 without; the font "Fixedsys";
    // the screen cleared last). The control gets its settings whether or not the port opened. Returns
    // the result of Configure.
    BOOL SetupTerminal(const CCommParameter& parameter, const CTerminalParameter& terminal);

    // Chooses the back end, reopens the port, applies the line settings, starts the watch thread and
    // raises DTR. FALSE when the port did not open or refused the settings (an error from the call, or a
    // speed that did not take); the port is closed then (see LastError). Settings the device cannot
    // hold (a pty keeps neither 7 data bits nor parity) and other programs holding the same device
    // connect all the same, with ConnectWarnings saying so.
    BOOL Configure(const CCommParameter& parameter);
    // The same, opening `devicePath` instead of the device the connector names: a device that came
    // back under another name (ttyUSB1 where it was ttyUSB0). Later opens resolve the connector again.
    BOOL Configure(const CCommParameter& parameter, const std::string& devicePath);

    // TRUE opens m_strPort with the current back end; FALSE stops the watch thread, lowers DTR, purges
    // and closes. Closing a closed port does nothing.
    BOOL SetPortOpen(BOOL open);
    BOOL IsOpen() const;

    // Low 16 bits of the last event code the watch thread recorded (kEvent* of NotifyTarget.h).
    WORD GetLastEvent() const;

    // Bytes waiting in the engine's receive queue, clamped to 65535; 0 while closed.
    WORD GetInputCount();
    // The same count without the 16-bit clamp.
    std::size_t GetInputCountFull();

    // Everything waiting, zero bytes included (may be more than GetInputCount reports); empty when closed.
    CString ReadAvailable();
    // Up to count waiting bytes into buffer; never blocks. Returns the number of bytes copied.
    // arrivals (when given) gets when those bytes arrived, while KeepArrivalTimes is on.
    int ReadBytes(char* buffer, int count, ByteArrivals* arrivals = nullptr);
    // Whether the watch thread notes when bytes arrive (for timestamps); off by default.
    void KeepArrivalTimes(bool keep);

    // Writes one byte. FALSE when closed; a byte that cannot go out in time is given up silently
    // (counted in GetDroppedWriteCount) and TRUE is returned all the same.
    BOOL WriteByte(BYTE byte);
    // Writes every character of text in order when the port is open, with the same rule per byte.
    void Send(CString text);

    CommError LastError() const;
    std::string LastErrorText() const;
    // What the last Configure that connected warns of, one sentence each, in order: settings fields the
    // device does not hold, other programs that have the device open (by name and pid). Empty when
    // there is nothing to say; cleared by the next Configure. Any thread.
    std::vector<std::string> ConnectWarnings() const;

    // The handshake: reset by the watch thread before each notification, set by the window when it has
    // handled one. Created set. (The event itself is part of the state shared with the watch thread.)
    CEvent& m_hHandshake;

    // ---- Linux additions ------------------------------------------------------------------------
    // The "COMn" -> device path map (the profile's "Ports" section). Unmapped COMn opens /dev/ttyS(n-1).
    void SetPortMap(PortMap map);
    // Device path that a connector stands for with the Win32-style back end; empty when it names none.
    static std::string DevicePathFor(const std::string& connector, const PortMap& map);
    // Device paths of the serial devices that are there, under DeviceRoot(): every serial/by-id link,
    // then ttyUSB*, ttyACM* and the ttyS* with a UART behind them, each in natural order (ttyUSB2
    // before ttyUSB10).
    static CStringArray ListSerialDevices();
    // TRUE when the name selects the USB converter back end ("FT" or "QZ" anywhere, case-sensitive),
    // except in a device path (a name that begins with "/"), which is always opened as a tty.
    static bool SelectsFtdi(const std::string& connector);

    bool UsesFtdi() const;
    const CString& GetPort() const;
    // Device path that the last open used (or tried).
    const std::string& GetDevicePath() const;
    // TRUE from the moment the watch thread saw the device go away until the port is closed.
    bool IsConnectionLost() const;
    // errno of the last write that failed since the port was opened, 0 when none did; EIO is a device
    // that went away (the watch thread may tell IsConnectionLost a moment later). Any thread.
    int LastWriteError() const;
    // Path of the file being sent, or last sent. Window's thread.
    const CString& SendingFileName() const;
    // Bytes that a write gave up on since the port was opened.
    std::uint64_t GetDroppedWriteCount() const;

    // Tests replace the termios and modem-line calls (a pty has no modem lines). Null restores the
    // system's calls. Set it while the port is closed.
    void SetTermiosControl(ITermiosControl* control);

    // ---- Transmission (typed text, command strings, files) ---------------------------------------
    // Typed characters (held back while a file goes out; CR -> CR LF and the local echo as the
    // terminal record says), command strings with their special commands ("^$F", "^$S", "^$E"), and a
    // file on a thread of its own with its progress. Window's thread, except IsSendingFile.
    BOOL OnChar(unsigned c);
    BOOL SendCommand(CString command);
    BOOL StartFileSend(CString path);
    BOOL OnSendProgress(std::uintptr_t sent, std::intptr_t total);
    BOOL OnEndOfTransmission();
    // Also cuts a close's drain short.
    void StopTransmission();
    bool IsSendingFile() const;
    void SetTerminal(const CTerminalParameter* terminal);
    void SetCommandFile(CCommandFile* commandFile);
    void SetTransmitStatus(ITransmitStatus* status);
    void SetSerialNumberSource(ISerialNumberSource* source);
    void SetEchoSink(IEchoSink* sink);
    // Waits for the file thread to end (after the end of transmission was posted); for the command-line
    // tool and tests. Returns at once when no file thread runs.
    void JoinFileThread();

    // How the last file transmission ended and how much of the file went; null before the first.
    // Window's thread, once the file thread was joined (OnEndOfTransmission or JoinFileThread).
    const FileSendResult* LastFileResult() const;

    // How long a write of the window's thread waits at most for a line that flow control holds.
    static constexpr int kWindowWriteBoundMs = 250;
    // The engine's one write path: whole blocks per write() call; any thread. On the file thread it
    // waits while flow control holds the line; elsewhere at most kWindowWriteBoundMs, counting what it
    // gave up (GetDroppedWriteCount). Returns the bytes written.
    std::size_t WriteLine(const char* data, std::size_t size);
    // Makes a writer that waits for the line return at once (the port is closing).
    void InterruptWrites();

    // ---- Closing after the output has gone --------------------------------------------------------
    // SetPortOpen(FALSE) purges at once what the device has not sent. These let it go out first: a
    // running file is stopped (its thread ends at once), and on a device that reports its output queue
    // (a UART, a USB converter) the close waits until the queue is empty plus a FIFO's time, at most the
    // queued bytes' time at the line's rate plus a second (CCloseDrain); then it purges and closes.
    // Where the driver cannot tell what is queued (a pty) the bytes written have left this side already,
    // and the close keeps them: it purges only the input.
    using CloseOutcome = CCloseDrain::Outcome;

    // Window's thread; never blocks. FALSE when the port is closed on return (nothing was queued, the
    // driver cannot tell, or it was closed already); TRUE while the output drains: call PollClose
    // until it returns TRUE, at the latest at CloseDeadline. During a drain it cuts the drain short.
    BOOL BeginClose();
    // Window's thread: TRUE once the close has finished and the port is closed.
    BOOL PollClose();
    // A drain is under way (BeginClose returned TRUE and PollClose has not finished it). Any thread.
    bool IsClosing() const;
    // The latest moment a running drain waits for.
    CCloseDrain::Clock::time_point CloseDeadline() const;
    // Any thread: the drain ends at the next PollClose; the purge follows. Stop Transmission during a
    // drain does the same.
    void CutCloseShort();
    // How the last close that began with BeginClose ended.
    CloseOutcome LastCloseOutcome() const;
    // The blocking form, for the command-line tool and tests: BeginClose, then PollClose every few
    // milliseconds; `cancelFd` (when given) becoming readable cuts the drain short (it is not read).
    CloseOutcome CloseDrained(int cancelFd = -1);
};
