// The device watcher's descriptor on the event loop, its events fanned out as signals.
#include "session/CDeviceMonitor.h"
#include "session/SystemText.h"

#include <QSocketNotifier>

CDeviceMonitor::CDeviceMonitor(QObject* parent)
    : QObject(parent)
{
}

CDeviceMonitor::~CDeviceMonitor() = default;

bool CDeviceMonitor::Start()
{
    if (m_bStarted || m_bFailed)
        return m_bStarted;
    if (!m_watcher.Start()) {
        m_bFailed = true;
        m_strError = SystemToQString(m_watcher.Error());
        return false;
    }
    m_bStarted = true;
    m_pNotifier = std::make_unique<QSocketNotifier>(m_watcher.Fd(), QSocketNotifier::Read);
    connect(m_pNotifier.get(), &QSocketNotifier::activated, this, [this] { OnReadable(); });
    return true;
}

bool CDeviceMonitor::WatchPath(const std::string& path)
{
    if (!Start())
        return false;
    if (m_watcher.WatchPath(path))
        return true;
    m_strError = QStringLiteral("Cannot watch %1 for the device to come back.").arg(SystemToQString(path));
    return false;
}

void CDeviceMonitor::OnReadable()
{
    // A window that reconnects in a handler may make the watcher watch more; the events are taken first.
    for (const DeviceEvent& event : m_watcher.ReadEvents()) {
        if (event.kind == DeviceEvent::Kind::Appeared)
            emit deviceAppeared(event.path);
        else
            emit deviceDisappeared(event.path);
    }
}
