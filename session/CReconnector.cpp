// Waiting for the same device, and the few retries of one that is there but does not open yet.
#include "session/CReconnector.h"

#include "session/CDeviceMonitor.h"
#include "session/SystemText.h"

#include <filesystem>

CReconnector::CReconnector(CDeviceMonitor& monitor, Connect connectTo, QObject* parent)
    : QObject(parent)
    , m_monitor(monitor)
    , m_connect(std::move(connectTo))
{
    m_retryTimer.setSingleShot(true);
    connect(&m_retryTimer, &QTimer::timeout, this, [this] { OnRetry(); });
    connect(&m_monitor, &CDeviceMonitor::deviceAppeared, this,
        [this](const std::string& path) { OnAppeared(path); });
}

void CReconnector::Remember(const std::string& devicePath)
{
    m_known = IdentifyDevice(devicePath);
    m_tConnected = std::chrono::steady_clock::now();
}

bool CReconnector::Wait()
{
    m_strError.clear();
    if (m_known.devicePath.empty()) {
        m_strError = QStringLiteral("The device the window had is not known.");
        return false;
    }
    if (m_known.pseudoTerminal) {
        m_strError = QStringLiteral("%1 is a pseudo-terminal: the next one opened takes its name, so the "
                                    "window does not wait for it to come back.")
                         .arg(SystemToQString(m_known.devicePath));
        return false;
    }
    // The path itself is watched too: udev knows nothing of links such as a simulator's.
    if (!m_monitor.WatchPath(m_known.devicePath)) {
        m_strError = m_monitor.Error();
        return false;
    }
    m_bWaiting = true;
    m_nRetriesLeft = 0;
    m_retryTimer.stop();
    // It may be back already (it came back before the monitor watched for it); one that fell away
    // right after it came back waits for the monitor to report it again.
    if (std::chrono::steady_clock::now() - m_tConnected >= kFlapTime) {
        const std::string path = m_known.devicePath;
        QTimer::singleShot(0, this, [this, path] {
            std::error_code ec;
            if (m_bWaiting && std::filesystem::exists(path, ec))
                OnAppeared(path);
        });
    }
    return true;
}

void CReconnector::Cancel()
{
    m_bWaiting = false;
    m_retryTimer.stop();
}

void CReconnector::OnAppeared(const std::string& path)
{
    if (!m_bWaiting || !IsSameDevice(m_known, IdentifyDevice(path)))
        return;
    m_nRetriesLeft = kRetries;
    Try(path);
}

void CReconnector::Try(const std::string& path)
{
    m_retryTimer.stop();
    if (m_connect(path)) {
        m_bWaiting = false;
        Remember(path);
        return;
    }
    if (!m_bWaiting || m_nRetriesLeft <= 0)
        return;
    m_strRetryPath = path;
    const int attempt = kRetries - m_nRetriesLeft;
    --m_nRetriesLeft;
    m_retryTimer.start(kFirstRetry * (1 << attempt));
}

void CReconnector::OnRetry()
{
    std::error_code ec;
    if (m_bWaiting && std::filesystem::exists(m_strRetryPath, ec))
        Try(m_strRetryPath);
}
