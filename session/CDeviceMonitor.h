// CDeviceMonitor: the program's one device watcher (CDeviceWatcher) on the event loop: its descriptor
// on a QSocketNotifier, its events as signals to every window that waits for a device. One for the
// whole program, since each watcher holds an inotify instance and a user has 128 of them; nothing
// polls, so waiting costs no CPU.
//
// Errors: Start returns false, with the reason in Error(), when the watcher cannot be set up; the
// windows then fall back to "connection lost" and say why.
//
// Threads: the user-interface thread.
#pragma once

#include "comm/CDeviceWatcher.h"

#include <QObject>
#include <QString>

#include <memory>
#include <string>

class QSocketNotifier;

class CDeviceMonitor : public QObject {
    Q_OBJECT
public:
    explicit CDeviceMonitor(QObject* parent = nullptr);
    ~CDeviceMonitor() override;

    // Starts the watcher on first use; later calls return what the first one did.
    bool Start();
    // Reports `path` as well (a link such as a simulator's, or a device udev does not know). Starts
    // the watcher when needed.
    bool WatchPath(const std::string& path);
    const QString& Error() const { return m_strError; }

signals:
    void deviceAppeared(const std::string& path);
    void deviceDisappeared(const std::string& path);

private:
    void OnReadable();

    CDeviceWatcher m_watcher;
    std::unique_ptr<QSocketNotifier> m_pNotifier;
    bool m_bStarted = false;
    bool m_bFailed = false;
    QString m_strError;
};
