// CReconnector: brings a window's connection back when its device returns after it went away. It
// remembers the identity of the device the window opened (USB serial number, else /dev/serial/by-id
// link, else the path), listens to the program's device monitor while the device is gone, and when a
// device appears that is the same device, asks the window to connect to the path it came back under.
// A device that is there but does not open yet (udev still setting its permissions, ModemManager
// probing a new ttyACM) is tried again a few times, each wait twice as long as the one before; after
// that the next appearance starts over. A device that goes away again within seconds of coming back is
// not tried again until the monitor reports it anew, so a device that drops at once cannot make the
// window spin.
//
// Threads: the user-interface thread.
#pragma once

#include "comm/DeviceIdentity.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <string>

class CDeviceMonitor;

class CReconnector : public QObject {
    Q_OBJECT
public:
    // Connects to devicePath; true when the window is connected again. On false the reconnector goes
    // on waiting.
    using Connect = std::function<bool(const std::string& devicePath)>;

    static constexpr int kRetries = 5;
    static constexpr std::chrono::milliseconds kFirstRetry { 250 };
    static constexpr std::chrono::seconds kFlapTime { 2 };

    CReconnector(CDeviceMonitor& monitor, Connect connectTo, QObject* parent = nullptr);

    // The device the window has just opened at devicePath.
    void Remember(const std::string& devicePath);
    const DeviceIdentity& Known() const { return m_known; }

    // The device went away: wait for it. False (with the reason in Error()) when nothing can tell the
    // window that it came back.
    bool Wait();
    // Stops waiting (the user disconnected, the window closes).
    void Cancel();
    bool IsWaiting() const { return m_bWaiting; }
    const QString& Error() const { return m_strError; }

private:
    void OnAppeared(const std::string& path);
    void Try(const std::string& path);
    void OnRetry();

    CDeviceMonitor& m_monitor;
    Connect m_connect;
    DeviceIdentity m_known;
    bool m_bWaiting = false;
    QString m_strError;
    QTimer m_retryTimer;
    std::string m_strRetryPath;
    int m_nRetriesLeft = 0;
    std::chrono::steady_clock::time_point m_tConnected;
};
