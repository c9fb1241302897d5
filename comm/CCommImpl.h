// CComm::CImpl: the state of one engine behind its interface: the port name and device, the back end,
// the termios seam, the watch thread, the errors and warnings of the last configure, the close's drain,
// and the transmission side. What its threads share with the window's thread is one CCommShared, handed
// to CWatchThread, CCommTransmitter and CFileSender by reference.
//
// Only the engine's own files include this header.
//
// Threads: as CComm.h says of the operations; m_errorMutex guards the error, its text and the warnings,
// which any thread may read.
#pragma once

#include "comm/CCloseDrain.h"
#include "comm/CComm.h"
#include "comm/CCommShared.h"
#include "comm/CCommTransmitter.h"
#include "comm/WatchThread.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CComm::CImpl {
public:
    CImpl();
    CImpl(const CImpl&) = delete;
    CImpl& operator=(const CImpl&) = delete;

    bool OpenPort();
    void ClosePort();
    bool ResolveDevice(std::string& path);
    bool ApplySettings(const CCommParameter& parameter);
    bool StartWatchThread();
    void StopWatchThread();
    void SetError(CommError error, const std::string& text);
    void AddWarning(const std::string& text);
    void ClearWarnings();
    ITermiosControl& Control() const;
    std::string WakeErrorText() const;
    bool IsOpen() const { return m_shared.m_hComm.load() >= 0; }

    // Declared first: the watch thread and the transmitter (declared after it) end before it goes.
    CCommShared m_shared;
    CString m_strPort;
    std::string m_strDevicePath;
    std::string m_strDeviceOverride; // opened instead of the connector's device by the next open
    PortMap m_mapPorts;
    bool m_bUseFtdi = false;
    ITermiosControl* m_pControl = nullptr;
    ITerminalControl* m_pTerminalControl = nullptr;
    std::unique_ptr<CWatchThread> m_pWatchThread;
    mutable std::mutex m_errorMutex;
    CommError m_error = CommError::None;
    std::string m_strError;
    std::vector<std::string> m_arrWarnings;
    // The line's rate and bits per character, for the bound of a close's drain.
    unsigned m_nLineBaud = 9600;
    unsigned m_nFrameBits = 10;
    CCloseDrain m_closeDrain;
    std::atomic<bool> m_bClosingDrain { false };
    CComm::CloseOutcome m_closeOutcome = CComm::CloseOutcome::Drained;

    // Declared last: destroyed first, so the file thread has ended before anything it uses goes away.
    CCommTransmitter m_transmitter;
};
