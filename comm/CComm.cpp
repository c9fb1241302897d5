// The port layer of the engine: choosing the back end, opening and closing the tty, line settings,
// reads from the receive queue and writes.
#include "comm/CComm.h"

#include "comm/FtdiDevices.h"
#include "comm/LineReadBack.h"
#include "comm/PortAdvice.h"
#include "comm/PortHolders.h"
#include "comm/TermiosControl.h"
#include "comm/TermiosSettings.h"
#include "comm/WatchThread.h"
#include "records/CCommParameter.h"
#include "records/CTerminalParameter.h"
#include "records/Trace.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// Start bit, data bits, parity bit and stop bits of one character.
unsigned FrameBits(const CCommParameter& parameter)
{
    const int data = parameter.m_nDataBits >= 5 && parameter.m_nDataBits <= 8 ? parameter.m_nDataBits : 8;
    const int parity = parameter.m_nParity == 'N' || parameter.m_nParity == 'n' ? 0 : 1;
    const int stop = parameter.m_nStopBits == 2 ? 2 : 1;
    return static_cast<unsigned>(1 + data + parity + stop);
}

} // namespace

CComm::CComm()
    : m_hHandshake(m_shared.m_hHandshake)
    , m_transmitter(m_shared)
{
}

CComm::~CComm()
{
    // Nothing is told about an engine that is going away: its threads drop what they would post from
    // here on, and a post under way ends before the threads are joined below.
    m_shared.m_pNotifyTarget = nullptr;
    SetPortOpen(FALSE);
}

BOOL CComm::Create(INotifyTarget* target)
{
    m_shared.m_pNotifyTarget = target;
    if (!m_shared.m_wake.Ok()) {
        SetError(CommError::Resource, WakeErrorText());
        return FALSE;
    }
    return TRUE;
}

BOOL CComm::Create(INotifyTarget* target, ITerminalControl* control)
{
    m_pTerminalControl = control;
    SetEchoSink(control);
    return Create(target);
}

BOOL CComm::SetupTerminal(const CCommParameter& parameter, const CTerminalParameter& terminal)
{
    const BOOL configured = Configure(parameter);
    if (!m_pTerminalControl)
        return configured;
    ITerminalControl& control = *m_pTerminalControl;
    control.SetProperty(37, CPropertyValue::I4(0));
    control.SetProperty(39, CPropertyValue::I4(3));
    control.SetProperty(dispid::kEmulation, CPropertyValue::I4(terminal.m_nEmulation));
    control.SetProperty(dispid::kEmulation2, CPropertyValue::I4(terminal.m_nEmulation));
    control.SetProperty(dispid::kRows, CPropertyValue::I2(static_cast<std::int16_t>(terminal.m_nRows)));
    control.SetProperty(dispid::kColumns, CPropertyValue::I2(static_cast<std::int16_t>(terminal.m_nColumns)));
    control.SetProperty(38, CPropertyValue::Bool(TRUE));
    control.SetProperty(dispid::kScrollBack, CPropertyValue::I2(terminal.m_bScrollBar ? 20 : 0));
    control.SetProperty(dispid::kEcho, CPropertyValue::Bool(terminal.m_bLocalEcho));
    control.SetProperty(dispid::kBlockCursor, CPropertyValue::I4(terminal.m_bBlockCursor));
    control.SetProperty(dispid::kFont, CPropertyValue::Bstr("Fixedsys"));
    control.SetProperty(33, CPropertyValue::I4(0));
    control.SetProperty(32, CPropertyValue::I4(7));
    control.SetProperty(dispid::kText, CPropertyValue::Bstr("\x1b[2J"));
    return configured;
}

std::string CComm::WakeErrorText() const
{
    return std::string("Cannot create the engine's wake-up event: ") + std::strerror(m_shared.m_wake.Error());
}

bool CComm::SelectsFtdi(const std::string& connector)
{
    // A device path is opened as it is, whatever it holds: the by-id links of FTDI converters
    // (/dev/serial/by-id/usb-FTDI_FT232R_...) contain "FT" and are ttys, not serial numbers.
    if (!connector.empty() && connector.front() == '/')
        return false;
    return connector.find("FT") != std::string::npos || connector.find("QZ") != std::string::npos;
}

std::string CComm::DevicePathFor(const std::string& connector, const PortMap& map)
{
    if (!connector.empty() && connector.front() == '/')
        return connector;
    // "COMn", and "COMn:" as older drivers wrote it; the letters in any case, as on Windows.
    if (connector.size() < 4)
        return {};
    std::string prefix = connector.substr(0, 3);
    std::transform(
        prefix.begin(), prefix.end(), prefix.begin(), [](unsigned char c) { return std::toupper(c); });
    if (prefix != "COM")
        return {};
    std::string digits = connector.substr(3);
    if (!digits.empty() && digits.back() == ':')
        digits.pop_back();
    if (digits.empty() || digits.size() > 3 || !std::all_of(digits.begin(), digits.end(), ::isdigit))
        return {};
    int number = std::stoi(digits);
    if (number < 1 || number > 255)
        return {};
    std::string key = "COM" + std::to_string(number);
    if (auto it = map.find(key); it != map.end() && !it->second.empty())
        return it->second;
    return "/dev/ttyS" + std::to_string(number - 1);
}

void CComm::SetPortMap(PortMap map)
{
    m_mapPorts = std::move(map);
}

void CComm::SetTermiosControl(ITermiosControl* control)
{
    m_pControl = control;
}

ITermiosControl& CComm::Control() const
{
    return m_pControl ? *m_pControl : SystemTermiosControl();
}

void CComm::SetError(CommError error, const std::string& text)
{
    {
        std::lock_guard lock(m_errorMutex);
        m_error = error;
        m_strError = text;
    }
    if (error != CommError::None)
        TraceLine("comm", text);
}

CommError CComm::LastError() const
{
    std::lock_guard lock(m_errorMutex);
    return m_error;
}

std::string CComm::LastErrorText() const
{
    std::lock_guard lock(m_errorMutex);
    return m_strError;
}

BOOL CComm::Configure(const CCommParameter& parameter, const std::string& devicePath)
{
    m_strDeviceOverride = devicePath;
    const BOOL configured = Configure(parameter);
    m_strDeviceOverride.clear();
    return configured;
}

BOOL CComm::Configure(const CCommParameter& parameter)
{
    {
        std::lock_guard lock(m_errorMutex);
        m_arrWarnings.clear();
    }
    m_strPort = parameter.m_strConnector;
    m_bUseFtdi = SelectsFtdi(m_strPort);
    if (IsOpen())
        SetPortOpen(FALSE);
    SetPortOpen(TRUE);
    if (!IsOpen())
        return FALSE;
    if (!ApplySettings(parameter)) {
        // Closed, not left open without a watch thread: an open-looking engine that receives nothing.
        SetPortOpen(FALSE);
        return FALSE;
    }
    if (!StartWatchThread()) {
        SetError(CommError::Resource, "Cannot start the watch thread of " + m_strDevicePath + ".");
        SetPortOpen(FALSE);
        std::lock_guard lock(m_errorMutex);
        m_arrWarnings.clear();
        return FALSE;
    }
    // Raised after the watch thread runs, so the first bytes an instrument sends on DTR are seen.
    // TIOCMBIS fails with ENOTTY on a pty; not fatal, so the engine runs on openpty() in tests.
    Control().SetModemBits(m_shared.m_hComm, TIOCM_DTR, true);
    SetError(CommError::None, {});
    // Root passes TIOCEXCL, and a program that opened the device before us never saw it: either way the
    // bytes would be split between the programs without a word.
    AddWarning(SharedPortText(m_strDevicePath, FindPortHolders(m_strDevicePath)));
    return TRUE;
}

void CComm::AddWarning(const std::string& text)
{
    if (text.empty())
        return;
    TraceLine("comm", text);
    std::lock_guard lock(m_errorMutex);
    m_arrWarnings.push_back(text);
}

std::vector<std::string> CComm::ConnectWarnings() const
{
    std::lock_guard lock(m_errorMutex);
    return m_arrWarnings;
}

bool CComm::ApplySettings(const CCommParameter& parameter)
{
    int fd = m_shared.m_hComm;
    termios current {};
    Control().GetAttributes(fd, current); // as on Windows, a failed read leaves zeros
    termios wanted {};
    unsigned baud = 0;
    std::string why;
    if (!BuildLineSettings(current, parameter, wanted, baud, why)) {
        SetError(CommError::Settings, m_strDevicePath + ": " + why);
        return false;
    }
    m_nLineBaud = baud;
    m_nFrameBits = FrameBits(parameter);
    if (int err = Control().SetAttributes(fd, wanted, baud); err != 0) {
        SetError(CommError::Settings,
            m_strDevicePath + ": the line refused the settings (" + std::to_string(baud)
                + " baud: " + std::strerror(err) + ").");
        return false;
    }
    // A call that succeeded may still leave fields behind; the read-back decides.
    termios kept {};
    unsigned keptBaud = 0;
    if (Control().GetAttributes(fd, kept) != 0)
        return true;
    if (Control().GetSpeed(fd, keptBaud) != 0)
        keptBaud = 0;
    LineReadBack readBack = CompareLineSettings(m_strDevicePath, wanted, baud, kept, keptBaud);
    if (readBack.refused) {
        SetError(CommError::Settings, readBack.text);
        return false;
    }
    AddWarning(readBack.text);
    return true;
}

BOOL CComm::SetPortOpen(BOOL open)
{
    if (open)
        return OpenPort() ? TRUE : FALSE;
    ClosePort();
    return TRUE;
}

bool CComm::ResolveDevice(std::string& path)
{
    if (!m_strDeviceOverride.empty()) {
        path = m_strDeviceOverride;
        return true;
    }
    if (m_bUseFtdi) {
        auto found = FindTtyBySerialNumber(m_strPort);
        if (!found) {
            SetError(CommError::DeviceNotFound, ConverterMissingText(m_strPort));
            return false;
        }
        path = *found;
        return true;
    }
    path = DevicePathFor(m_strPort, m_mapPorts);
    if (path.empty()) {
        SetError(CommError::DeviceNotFound,
            m_strPort.empty() || m_strPort == "None" ? std::string("No serial port is selected.")
                                                     : "\"" + m_strPort + "\" does not name a serial port.");
        return false;
    }
    return true;
}

bool CComm::OpenPort()
{
    if (IsOpen())
        return true;
    // Without its wake-up event the watch thread could never be told to stop, and the close would wait
    // for it for ever.
    if (!m_shared.m_wake.Ok()) {
        SetError(CommError::Resource, WakeErrorText());
        return false;
    }
    std::string path;
    if (!ResolveDevice(path))
        return false;
    m_strDevicePath = path;
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        int err = errno;
        SetError(MapErrno(err), OpenErrorText(path, err));
        return false;
    }
    if (!::isatty(fd)) {
        ::close(fd);
        SetError(CommError::Settings, OpenErrorText(path, ENOTTY));
        return false;
    }
    // Exclusive use, as a Windows port opened without sharing. TIOCEXCL stops other programs (root
    // excepted); the lock also keeps out a second engine of a process running as root.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int err = errno;
        ::close(fd);
        SetError(CommError::Busy, OpenErrorText(path, err == EWOULDBLOCK ? EBUSY : err));
        return false;
    }
    ::ioctl(fd, TIOCEXCL);
    m_shared.m_receive.Clear();
    m_shared.m_bConnectionLost = false;
    m_shared.m_nDroppedWrites = 0;
    m_shared.m_nWriteError = 0;
    m_shared.m_nLastEvent = 0;
    {
        std::lock_guard lock(m_shared.m_writeMutex);
        m_shared.m_hComm = fd;
    }
    SetError(CommError::None, {});
    return true;
}

void CComm::ClosePort()
{
    if (!IsOpen())
        return;
    m_shared.m_bClosing = true;
    StopWatchThread();
    m_transmitter
        .InterruptWrites(); // a writer waiting for a held line lets go before the close takes the lock
    std::lock_guard lock(m_shared.m_writeMutex);
    m_shared.m_bClosing = false;
    int fd = m_shared.m_hComm.exchange(-1);
    // A plain close during a drain ends it as a second request would.
    if (m_bClosingDrain.exchange(false))
        m_closeOutcome = CloseOutcome::CutShort;
    Control().SetModemBits(fd, TIOCM_DTR, false);
    // On a pty the bytes written sit unread in the master's input, and flushing the output side of the
    // slave throws them away there: where the driver cannot tell what is queued, the output has left
    // this side and is kept.
    std::size_t queued = 0;
    const bool queueKnown = Control().GetOutputQueue(fd, queued) == 0;
    ::tcflush(fd, queueKnown ? TCIOFLUSH : TCIFLUSH);
    // The exclusive flag belongs to the tty, not to this descriptor: clear it, or the next open of a tty
    // that someone else still holds open fails.
    ::ioctl(fd, TIOCNXCL);
    ::close(fd);
    m_shared.m_receive.Clear();
    m_shared.m_bConnectionLost = false;
}

void CComm::StopTransmission()
{
    m_transmitter.StopTransmission();
    if (m_bClosingDrain.load())
        m_closeDrain.CutShort();
}

BOOL CComm::BeginClose()
{
    if (!IsOpen()) {
        m_bClosingDrain = false;
        return FALSE;
    }
    if (m_bClosingDrain.load()) {
        m_closeDrain.CutShort(); // a second close request
        return TRUE;
    }
    // The file thread ends at once; what it handed to the tty already drains with the rest.
    m_transmitter.StopTransmission();
    InterruptWrites();
    m_closeOutcome = CloseOutcome::Drained;
    std::size_t queued = 0;
    if (Control().GetOutputQueue(m_shared.m_hComm, queued) != 0) {
        ClosePort();
        return FALSE;
    }
    const auto now = CCloseDrain::Clock::now();
    const auto lastWrite
        = CCloseDrain::Clock::time_point(CCloseDrain::Clock::duration(m_shared.m_nLastWriteTicks));
    const bool wroteLately
        = now - lastWrite < CCloseDrain::LineTime(CCloseDrain::kFifoBytes, m_nLineBaud, m_nFrameBits);
    m_closeDrain.Begin(queued, wroteLately, m_nLineBaud, m_nFrameBits, now);
    const CloseOutcome outcome = m_closeDrain.Poll(queued, now);
    if (outcome != CloseOutcome::Running) {
        m_closeOutcome = outcome;
        ClosePort();
        return FALSE;
    }
    TraceLine("comm", "close waits for " + std::to_string(queued) + " bytes still queued");
    m_bClosingDrain = true;
    return TRUE;
}

BOOL CComm::PollClose()
{
    if (!m_bClosingDrain.load())
        return IsOpen() ? FALSE : TRUE;
    std::size_t queued = 0;
    CloseOutcome outcome = CloseOutcome::Drained;
    // A device that went away in the meantime has nothing more to send.
    if (Control().GetOutputQueue(m_shared.m_hComm, queued) == 0)
        outcome = m_closeDrain.Poll(queued, CCloseDrain::Clock::now());
    if (outcome == CloseOutcome::Running)
        return FALSE;
    if (outcome != CloseOutcome::Drained)
        TraceLine("comm", std::to_string(queued) + " bytes still queued are purged at the close");
    m_bClosingDrain = false;
    m_closeOutcome = outcome;
    ClosePort();
    return TRUE;
}

CComm::CloseOutcome CComm::CloseDrained(int cancelFd)
{
    constexpr int kPollMs = 10;
    if (!BeginClose())
        return m_closeOutcome;
    while (!PollClose()) {
        pollfd p { cancelFd, POLLIN, 0 };
        if (::poll(&p, cancelFd >= 0 ? 1 : 0, kPollMs) > 0 && (p.revents & POLLIN))
            m_closeDrain.CutShort();
    }
    return m_closeOutcome;
}

bool CComm::StartWatchThread()
{
    m_shared.m_bActive = true;
    m_shared.m_hHandshake.Set();
    auto thread
        = std::make_unique<CWatchThread>(m_shared, Control(), m_shared.m_hComm.load(), m_strDevicePath);
    if (!thread->Start()) {
        m_shared.m_bActive = false;
        return false;
    }
    m_pWatchThread = std::move(thread);
    return true;
}

void CComm::StopWatchThread()
{
    m_shared.m_bActive = false;
    if (m_pWatchThread) {
        m_pWatchThread->Stop();
        m_pWatchThread.reset();
    }
    // Leftover wake-ups would only cost the next thread one empty round; drop them.
    m_shared.m_wake.Drain();
}

WORD CComm::GetInputCount()
{
    return static_cast<WORD>(std::min<std::size_t>(GetInputCountFull(), 0xFFFF));
}

std::size_t CComm::GetInputCountFull()
{
    return IsOpen() ? m_shared.m_receive.Size() : 0;
}

CString CComm::ReadAvailable()
{
    if (!IsOpen())
        return {};
    // Whether the take freed a full queue is decided inside the take: a separate look before it can miss
    // the watch thread filling the queue in between, which then waits for room that nobody announces.
    bool wasFull = false;
    CString data = m_shared.m_receive.TakeAll(&wasFull);
    if (wasFull)
        m_shared.m_wake.Ring(); // the watch thread stopped reading while the queue was full
    return data;
}

int CComm::ReadBytes(char* buffer, int count, ByteArrivals* arrivals)
{
    if (arrivals)
        arrivals->clear();
    if (!IsOpen() || count <= 0)
        return 0;
    bool wasFull = false;
    int n = static_cast<int>(
        m_shared.m_receive.Take(buffer, static_cast<std::size_t>(count), &wasFull, arrivals));
    if (wasFull)
        m_shared.m_wake.Ring();
    return n;
}

BOOL CComm::WriteByte(BYTE byte)
{
    char c = static_cast<char>(byte);
    if (!IsOpen())
        return FALSE;
    // A byte that cannot go out in time is counted by WriteLine and given up; TRUE all the same.
    WriteLine(&c, 1);
    return TRUE;
}

void CComm::Send(CString text)
{
    // One write request for the whole text rather than one per byte: the bytes reach the line in the
    // same order, and a file is not slowed down by a system call per byte.
    if (!text.empty() && IsOpen())
        WriteLine(text.data(), text.size());
}
