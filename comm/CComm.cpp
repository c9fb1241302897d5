// The engine's interface: creation, the terminal set-up, the connector names, configuring, reads and
// writes, and what it forwards to its transmission side; the port itself is CCommPort.cpp, the drained
// close CCommClose.cpp.
#include "comm/CCommImpl.h"

#include "comm/PortAdvice.h"
#include "comm/PortHolders.h"
#include "comm/TerminalControl.h"
#include "comm/TermiosControl.h"
#include "records/CCommParameter.h"
#include "records/CTerminalParameter.h"

#include <algorithm>
#include <cctype>
#include <sys/ioctl.h>

static_assert(CComm::kWindowWriteBoundMs == CCommTransmitter::kWindowWriteBoundMs);

CComm::CComm()
    : m_pImpl(std::make_unique<CImpl>())
    , m_hHandshake(m_pImpl->m_shared.m_hHandshake)
{
}

CComm::~CComm()
{
    // Nothing is told about an engine that is going away: its threads drop what they would post from
    // here on, and a post under way ends before the threads are joined below.
    m_pImpl->m_shared.m_pNotifyTarget = nullptr;
    SetPortOpen(FALSE);
}

BOOL CComm::Create(INotifyTarget* target)
{
    m_pImpl->m_shared.m_pNotifyTarget = target;
    if (!m_pImpl->m_shared.m_wake.Ok()) {
        m_pImpl->SetError(CommError::Resource, m_pImpl->WakeErrorText());
        return FALSE;
    }
    return TRUE;
}

BOOL CComm::Create(INotifyTarget* target, ITerminalControl* control)
{
    m_pImpl->m_pTerminalControl = control;
    SetEchoSink(control);
    return Create(target);
}

ITerminalControl* CComm::GetControl() const
{
    return m_pImpl->m_pTerminalControl;
}

BOOL CComm::SetupTerminal(const CCommParameter& parameter, const CTerminalParameter& terminal)
{
    const BOOL configured = Configure(parameter);
    if (!m_pImpl->m_pTerminalControl)
        return configured;
    ITerminalControl& control = *m_pImpl->m_pTerminalControl;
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
    m_pImpl->m_mapPorts = std::move(map);
}

void CComm::SetTermiosControl(ITermiosControl* control)
{
    m_pImpl->m_pControl = control;
}

CommError CComm::LastError() const
{
    std::lock_guard lock(m_pImpl->m_errorMutex);
    return m_pImpl->m_error;
}

std::string CComm::LastErrorText() const
{
    std::lock_guard lock(m_pImpl->m_errorMutex);
    return m_pImpl->m_strError;
}

std::vector<std::string> CComm::ConnectWarnings() const
{
    std::lock_guard lock(m_pImpl->m_errorMutex);
    return m_pImpl->m_arrWarnings;
}

BOOL CComm::Configure(const CCommParameter& parameter, const std::string& devicePath)
{
    m_pImpl->m_strDeviceOverride = devicePath;
    const BOOL configured = Configure(parameter);
    m_pImpl->m_strDeviceOverride.clear();
    return configured;
}

BOOL CComm::Configure(const CCommParameter& parameter)
{
    CImpl& d = *m_pImpl;
    d.ClearWarnings();
    d.m_strPort = parameter.m_strConnector;
    d.m_bUseFtdi = SelectsFtdi(d.m_strPort);
    if (IsOpen())
        SetPortOpen(FALSE);
    SetPortOpen(TRUE);
    if (!IsOpen())
        return FALSE;
    if (!d.ApplySettings(parameter)) {
        // Closed, not left open without a watch thread: an open-looking engine that receives nothing.
        SetPortOpen(FALSE);
        return FALSE;
    }
    if (!d.StartWatchThread()) {
        d.SetError(CommError::Resource, "Cannot start the watch thread of " + d.m_strDevicePath + ".");
        SetPortOpen(FALSE);
        d.ClearWarnings();
        return FALSE;
    }
    // Raised after the watch thread runs, so the first bytes an instrument sends on DTR are seen.
    // TIOCMBIS fails with ENOTTY on a pty; not fatal, so the engine runs on openpty() in tests.
    d.Control().SetModemBits(d.m_shared.m_hComm, TIOCM_DTR, true);
    d.SetError(CommError::None, {});
    // Root passes TIOCEXCL, and a program that opened the device before us never saw it: either way the
    // bytes would be split between the programs without a word.
    d.AddWarning(SharedPortText(d.m_strDevicePath, FindPortHolders(d.m_strDevicePath)));
    return TRUE;
}

BOOL CComm::SetPortOpen(BOOL open)
{
    if (open)
        return m_pImpl->OpenPort() ? TRUE : FALSE;
    m_pImpl->ClosePort();
    return TRUE;
}

BOOL CComm::IsOpen() const
{
    return m_pImpl->IsOpen() ? TRUE : FALSE;
}

WORD CComm::GetLastEvent() const
{
    return static_cast<WORD>(m_pImpl->m_shared.m_nLastEvent.load());
}

void CComm::KeepArrivalTimes(bool keep)
{
    m_pImpl->m_shared.m_receive.KeepArrivalTimes(keep);
}

bool CComm::UsesFtdi() const
{
    return m_pImpl->m_bUseFtdi;
}

const CString& CComm::GetPort() const
{
    return m_pImpl->m_strPort;
}

const std::string& CComm::GetDevicePath() const
{
    return m_pImpl->m_strDevicePath;
}

bool CComm::IsConnectionLost() const
{
    return m_pImpl->m_shared.m_bConnectionLost.load();
}

int CComm::LastWriteError() const
{
    return m_pImpl->m_shared.m_nWriteError.load();
}

std::uint64_t CComm::GetDroppedWriteCount() const
{
    return m_pImpl->m_shared.m_nDroppedWrites.load();
}

// ---- Reads and writes ------------------------------------------------------------------------------

WORD CComm::GetInputCount()
{
    return static_cast<WORD>(std::min<std::size_t>(GetInputCountFull(), 0xFFFF));
}

std::size_t CComm::GetInputCountFull()
{
    return IsOpen() ? m_pImpl->m_shared.m_receive.Size() : 0;
}

CString CComm::ReadAvailable()
{
    if (!IsOpen())
        return {};
    // Whether the take freed a full queue is decided inside the take: a separate look before it can miss
    // the watch thread filling the queue in between, which then waits for room that nobody announces.
    bool wasFull = false;
    CString data = m_pImpl->m_shared.m_receive.TakeAll(&wasFull);
    if (wasFull)
        m_pImpl->m_shared.m_wake.Ring(); // the watch thread stopped reading while the queue was full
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
        m_pImpl->m_shared.m_receive.Take(buffer, static_cast<std::size_t>(count), &wasFull, arrivals));
    if (wasFull)
        m_pImpl->m_shared.m_wake.Ring();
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

std::size_t CComm::WriteLine(const char* data, std::size_t size)
{
    return m_pImpl->m_transmitter.WriteLine(data, size);
}

void CComm::InterruptWrites()
{
    m_pImpl->m_transmitter.InterruptWrites();
}

// ---- Transmission: forwarded to the transmitter ----------------------------------------------------

BOOL CComm::OnChar(unsigned c)
{
    return m_pImpl->m_transmitter.OnChar(c);
}

BOOL CComm::SendCommand(CString command)
{
    return m_pImpl->m_transmitter.SendCommand(std::move(command));
}

BOOL CComm::StartFileSend(CString path)
{
    return m_pImpl->m_transmitter.StartFileSend(std::move(path));
}

BOOL CComm::OnSendProgress(std::uintptr_t sent, std::intptr_t total)
{
    return m_pImpl->m_transmitter.OnSendProgress(sent, total);
}

BOOL CComm::OnEndOfTransmission()
{
    return m_pImpl->m_transmitter.OnEndOfTransmission();
}

bool CComm::IsSendingFile() const
{
    return m_pImpl->m_transmitter.IsSendingFile();
}

const CString& CComm::SendingFileName() const
{
    return m_pImpl->m_transmitter.FileName();
}

void CComm::SetTerminal(const CTerminalParameter* terminal)
{
    m_pImpl->m_transmitter.SetTerminal(terminal);
}

void CComm::SetCommandFile(CCommandFile* commandFile)
{
    m_pImpl->m_transmitter.SetCommandFile(commandFile);
}

void CComm::SetTransmitStatus(ITransmitStatus* status)
{
    m_pImpl->m_transmitter.SetTransmitStatus(status);
}

void CComm::SetSerialNumberSource(ISerialNumberSource* source)
{
    m_pImpl->m_transmitter.SetSerialNumberSource(source);
}

void CComm::SetEchoSink(IEchoSink* sink)
{
    m_pImpl->m_transmitter.SetEchoSink(sink);
}

void CComm::JoinFileThread()
{
    m_pImpl->m_transmitter.JoinFileThread();
}

const FileSendResult* CComm::LastFileResult() const
{
    return m_pImpl->m_transmitter.LastFileResult();
}
