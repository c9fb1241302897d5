// Device appearances and disappearances from the udev monitor and from inotify on directories.
#include "comm/CDeviceWatcher.h"

#include "comm/DeviceIdentity.h"
#include "comm/FtdiDevices.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <deque>
#include <dirent.h>
#include <filesystem>
#include <libudev.h>
#include <set>
#include <sys/epoll.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The same mask for every watch: adding a watch for a directory already watched replaces its mask, and
// a directory can be watched for its own sake and as the ancestor of one that does not exist yet.
constexpr std::uint32_t kWatchMask
    = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

// udevd makes this while it runs; without it the monitor would open and never hear anything.
constexpr const char* kUdevControl = "/run/udev/control";

} // namespace

struct CDeviceWatcher::Impl {
    struct Dir {
        std::string path;
        bool ttyNames = false; // report the names that begin with "tty"
        bool allNames = false; // report every name
        std::set<std::string> names; // and these
        int wd = -1; // the watch of the directory itself; -1 while it does not exist
        int ancestorWd = -1; // meanwhile, the watch of the nearest directory above it that exists
    };

    int epoll = -1;
    int inotify = -1;
    udev* pUdev = nullptr;
    udev_monitor* pMonitor = nullptr;
    std::string error;
    std::deque<Dir> dirs; // a deque: a Dir stays where it is while others are added

    ~Impl()
    {
        if (pMonitor)
            udev_monitor_unref(pMonitor);
        if (pUdev)
            udev_unref(pUdev);
        if (inotify >= 0)
            ::close(inotify);
        if (epoll >= 0)
            ::close(epoll);
    }

    bool AddToEpoll(int fd)
    {
        epoll_event ev {};
        ev.events = EPOLLIN;
        ev.data.fd = fd;
        return ::epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &ev) == 0;
    }

    bool OpenUdev()
    {
        if (DeviceRoot() != "/dev" || ::access(kUdevControl, F_OK) != 0)
            return false;
        pUdev = udev_new();
        if (pUdev)
            pMonitor = udev_monitor_new_from_netlink(pUdev, "udev");
        if (pMonitor && udev_monitor_filter_add_match_subsystem_devtype(pMonitor, "tty", nullptr) >= 0
            && udev_monitor_enable_receiving(pMonitor) >= 0 && AddToEpoll(udev_monitor_get_fd(pMonitor)))
            return true;
        if (pMonitor)
            udev_monitor_unref(pMonitor);
        if (pUdev)
            udev_unref(pUdev);
        pMonitor = nullptr;
        pUdev = nullptr;
        return false;
    }

    static bool Interested(const Dir& dir, const std::string& name)
    {
        return dir.allNames || (dir.ttyNames && name.rfind("tty", 0) == 0) || dir.names.count(name) != 0;
    }

    Dir& DirFor(const std::string& path)
    {
        for (Dir& dir : dirs)
            if (dir.path == path)
                return dir;
        Dir& dir = dirs.emplace_back();
        dir.path = path;
        return dir;
    }

    // Watches the directory, or the nearest existing one above it; true once the directory itself is
    // watched. A directory made between the two attempts is caught by trying the path again.
    bool Arm(Dir& dir)
    {
        for (int attempt = 0; attempt < 64; ++attempt) {
            int wd = ::inotify_add_watch(inotify, dir.path.c_str(), kWatchMask);
            if (wd >= 0) {
                dir.wd = wd;
                dir.ancestorWd = -1;
                return true;
            }
            fs::path up = fs::path(dir.path).parent_path();
            int upWd = -1;
            for (; !up.empty(); up = up.parent_path()) {
                upWd = ::inotify_add_watch(inotify, up.c_str(), kWatchMask);
                if (upWd >= 0 || up == up.root_path())
                    break;
            }
            dir.ancestorWd = upWd;
            if (upWd < 0)
                return false;
            // Still missing below the ancestor: wait for its creation event.
            std::error_code ec;
            fs::path next = up / fs::path(dir.path).lexically_relative(up).begin()->string();
            if (!fs::is_directory(next, ec))
                return false;
        }
        return false;
    }

    // What a directory holds when its watch begins: it may have been filled before the watch.
    void ReportPresent(const Dir& dir, std::vector<DeviceEvent>& events)
    {
        DIR* d = ::opendir(dir.path.c_str());
        if (!d)
            return;
        while (dirent* entry = ::readdir(d)) {
            std::string name = entry->d_name;
            if (name != "." && name != ".." && Interested(dir, name))
                events.push_back({ DeviceEvent::Kind::Appeared, dir.path + "/" + name });
        }
        ::closedir(d);
    }

    void OnInotify(const inotify_event& ev, std::vector<DeviceEvent>& events)
    {
        if (ev.mask & IN_Q_OVERFLOW) {
            for (Dir& dir : dirs)
                if (dir.wd >= 0)
                    ReportPresent(dir, events);
            return;
        }
        std::string name = ev.len ? ev.name : "";
        for (Dir& dir : dirs) {
            if (dir.wd == ev.wd) {
                if (ev.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) {
                    dir.wd = -1;
                    if (Arm(dir))
                        ReportPresent(dir, events);
                } else if (!name.empty() && Interested(dir, name)) {
                    bool appeared = ev.mask & (IN_CREATE | IN_MOVED_TO);
                    events.push_back(
                        { appeared ? DeviceEvent::Kind::Appeared : DeviceEvent::Kind::Disappeared,
                            dir.path + "/" + name });
                }
            } else if (dir.wd < 0 && dir.ancestorWd == ev.wd && (ev.mask & (IN_CREATE | IN_MOVED_TO))) {
                if (Arm(dir))
                    ReportPresent(dir, events);
            }
        }
    }

    void ReadInotify(std::vector<DeviceEvent>& events)
    {
        alignas(inotify_event) char buffer[16 * (sizeof(inotify_event) + NAME_MAX + 1)];
        for (;;) {
            ssize_t n = ::read(inotify, buffer, sizeof buffer);
            if (n <= 0)
                return; // EAGAIN: drained
            for (ssize_t at = 0; at < n;) {
                const auto* ev = reinterpret_cast<const inotify_event*>(buffer + at);
                OnInotify(*ev, events);
                at += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
            }
        }
    }

    void ReadUdev(std::vector<DeviceEvent>& events)
    {
        if (!pMonitor)
            return;
        while (udev_device* device = udev_monitor_receive_device(pMonitor)) {
            const char* action = udev_device_get_action(device);
            const char* node = udev_device_get_devnode(device);
            if (action && node) {
                if (std::strcmp(action, "add") == 0)
                    events.push_back({ DeviceEvent::Kind::Appeared, node });
                else if (std::strcmp(action, "remove") == 0)
                    events.push_back({ DeviceEvent::Kind::Disappeared, node });
            }
            udev_device_unref(device);
        }
    }
};

CDeviceWatcher::CDeviceWatcher()
    : m_pImpl(std::make_unique<Impl>())
{
}

CDeviceWatcher::~CDeviceWatcher() = default;

bool CDeviceWatcher::Start()
{
    Impl& d = *m_pImpl;
    if (d.epoll >= 0)
        return true;
    d.epoll = ::epoll_create1(EPOLL_CLOEXEC);
    if (d.epoll < 0) {
        d.error = std::string("Cannot watch for serial devices: ") + std::strerror(errno);
        return false;
    }
    d.inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (d.inotify < 0 || !d.AddToEpoll(d.inotify)) {
        int err = errno;
        if (d.inotify >= 0)
            ::close(d.inotify);
        d.inotify = -1;
        // Without inotify only udev is left; paths outside its reach cannot be watched then.
        if (!d.OpenUdev()) {
            d.error = std::string("Cannot watch for serial devices: ") + std::strerror(err);
            return false;
        }
        return true;
    }
    if (!d.OpenUdev()) {
        std::string root = fs::path(DeviceRoot()).lexically_normal().string();
        Impl::Dir& dev = d.DirFor(root);
        dev.ttyNames = true;
        d.Arm(dev);
        Impl::Dir& byId = d.DirFor((fs::path(root) / "serial" / "by-id").string());
        byId.allNames = true;
        d.Arm(byId);
    }
    return true;
}

bool CDeviceWatcher::WatchPath(const std::string& path)
{
    Impl& d = *m_pImpl;
    if (d.inotify < 0)
        return false;
    std::error_code ec;
    fs::path full = fs::absolute(path, ec).lexically_normal();
    if (ec || !full.has_filename())
        return false;
    std::string dirPath = full.parent_path().string();
    std::string name = full.filename().string();
    // udev reports the ttys it knows, once their permissions are set; a directory event for the same
    // node would come earlier, while the node may still be closed to this user.
    if (d.pMonitor && dirPath == "/dev" && TtyNameOf(full.string()) == name)
        return true;
    Impl::Dir& dir = d.DirFor(dirPath);
    dir.names.insert(name);
    return dir.wd >= 0 || d.Arm(dir) || dir.ancestorWd >= 0;
}

int CDeviceWatcher::Fd() const
{
    return m_pImpl->epoll;
}

std::vector<DeviceEvent> CDeviceWatcher::ReadEvents()
{
    std::vector<DeviceEvent> events;
    if (m_pImpl->inotify >= 0)
        m_pImpl->ReadInotify(events);
    m_pImpl->ReadUdev(events);
    return events;
}

bool CDeviceWatcher::UsesUdev() const
{
    return m_pImpl->pMonitor != nullptr;
}

const std::string& CDeviceWatcher::Error() const
{
    return m_pImpl->error;
}
