// The engine's port itself: resolving the device, opening and closing the tty, its line settings, the
// watch thread, and the errors and warnings these leave.
#include "comm/CCommImpl.h"

#include "comm/FtdiDevices.h"
#include "comm/LineReadBack.h"
#include "comm/PortAdvice.h"
#include "comm/TermiosControl.h"
#include "comm/TermiosSettings.h"
#include "records/CCommParameter.h"
#include "records/Trace.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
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

CComm::CImpl::CImpl()
    : m_transmitter(m_shared)
{
}

ITermiosControl& CComm::CImpl::Control() const
{
    return m_pControl ? *m_pControl : SystemTermiosControl();
}

std::string CComm::CImpl::WakeErrorText() const
{
    return std::string("Cannot create the engine's wake-up event: ") + std::strerror(m_shared.m_wake.Error());
}

void CComm::CImpl::SetError(CommError error, const std::string& text)
{
    {
        std::lock_guard lock(m_errorMutex);
        m_error = error;
        m_strError = text;
    }
    if (error != CommError::None)
        TraceLine("comm", text);
}

void CComm::CImpl::AddWarning(const std::string& text)
{
    if (text.empty())
        return;
    TraceLine("comm", text);
    std::lock_guard lock(m_errorMutex);
    m_arrWarnings.push_back(text);
}

void CComm::CImpl::ClearWarnings()
{
    std::lock_guard lock(m_errorMutex);
    m_arrWarnings.clear();
}

bool CComm::CImpl::ApplySettings(const CCommParameter& parameter)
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

bool CComm::CImpl::ResolveDevice(std::string& path)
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

bool CComm::CImpl::OpenPort()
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

void CComm::CImpl::ClosePort()
{
    if (!IsOpen())
        return;
    m_shared.m_bClosing = true;
    StopWatchThread();
    // A writer waiting for a held line lets go before the close takes the lock.
    m_transmitter.InterruptWrites();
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

bool CComm::CImpl::StartWatchThread()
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

void CComm::CImpl::StopWatchThread()
{
    m_shared.m_bActive = false;
    if (m_pWatchThread) {
        m_pWatchThread->Stop();
        m_pWatchThread.reset();
    }
    // Leftover wake-ups would only cost the next thread one empty round; drop them.
    m_shared.m_wake.Drain();
}
