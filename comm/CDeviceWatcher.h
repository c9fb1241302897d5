// CDeviceWatcher: tells when serial devices appear and disappear, so that a window whose device went
// away can connect again when it returns. The events come from udev (its netlink monitor for the tty
// subsystem) where udev runs, and from inotify on the device directory (/dev, /dev/serial/by-id) where
// it does not (a container, a fake tree in tests); paths that udev does not know, such as the link a
// simulator makes with --link, are watched through inotify on their directory either way. Nothing
// polls: the caller waits on Fd() (poll(), a QSocketNotifier) and calls ReadEvents when it is readable.
// Whether an appearing device is the one that went away is for DeviceIdentity.h to decide.
//
// Errors: Start() returns false with the reason in Error() when neither udev nor inotify can be reached
// (the inotify instances of the user are used up, say); WatchPath returns false when no directory on
// the way to the path can be watched. An event may be reported more than once (a udev event and a
// directory change for the same device) and a burst that overflows the kernel's queue is reported as
// an appearance of every watched device that is there: treat events as hints and look at the device.
// VANTRIX_DEV_ROOT (see FtdiDevices.h) replaces /dev and turns udev off, for tests.
//
// Threads: one thread owns a watcher and makes every call; Fd() may be handed to a notifier of that
// thread's event loop. Each watcher holds one inotify instance (a user has 128): one watcher for the
// whole program, fanned out to its windows, rather than one per window.
#pragma once

#include <memory>
#include <string>
#include <vector>

struct DeviceEvent {
    enum class Kind { Appeared, Disappeared };
    Kind kind;
    std::string path; // the device node (/dev/ttyUSB1), a by-id link, or a path given to WatchPath

    bool operator==(const DeviceEvent&) const = default;
};

class CDeviceWatcher {
public:
    CDeviceWatcher();
    ~CDeviceWatcher();
    CDeviceWatcher(const CDeviceWatcher&) = delete;
    CDeviceWatcher& operator=(const CDeviceWatcher&) = delete;

    // Opens the udev monitor or the watches of the device directory. Call once.
    bool Start();
    // Reports `path` too (a link such as a simulator's, or a device udev does not know) by watching its
    // directory, or the nearest directory above it that exists until it does. After Start.
    bool WatchPath(const std::string& path);

    // Readable when ReadEvents has something; -1 before Start.
    int Fd() const;
    // Every event waiting, in order; never blocks.
    std::vector<DeviceEvent> ReadEvents();

    bool UsesUdev() const;
    const std::string& Error() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_pImpl; // keeps libudev and inotify out of this header
};
