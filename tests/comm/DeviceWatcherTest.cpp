// The device watcher on fake /dev and sysfs trees (inotify, as where udev does not run), and the match
// that tells whether an appearing device is the one that went away.
#include "comm/CDeviceWatcher.h"
#include "comm/DeviceIdentity.h"
#include "tests/comm/FakeDeviceTree.h"
#include "tests/support/PtyPair.h"
#include "tests/support/Slowdown.h"

#include <gtest/gtest.h>

#include <poll.h>

namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;

// Collects events until one equals `wanted` (true) or the watcher stays quiet for the timeout (false).
bool WaitFor(CDeviceWatcher& watcher, const DeviceEvent& wanted, std::vector<DeviceEvent>* seen = nullptr,
    std::chrono::milliseconds timeout = 5s)
{
    for (;;) {
        pollfd p { watcher.Fd(), POLLIN, 0 };
        if (::poll(&p, 1, static_cast<int>(timeout.count()) * vtest::kSlowdown) != 1)
            return false;
        for (const DeviceEvent& event : watcher.ReadEvents()) {
            if (seen)
                seen->push_back(event);
            if (event == wanted)
                return true;
        }
    }
}

bool Quiet(CDeviceWatcher& watcher)
{
    pollfd p { watcher.Fd(), POLLIN, 0 };
    return ::poll(&p, 1, 0) == 0;
}

constexpr auto kAppeared = DeviceEvent::Kind::Appeared;
constexpr auto kDisappeared = DeviceEvent::Kind::Disappeared;

// A converter pulled out and plugged in again comes back under another number; a different converter
// taking the old number is not it.
TEST(DeviceWatcher, ConverterThatComesBackAsAnotherTtyUsbMatchesBySerial)
{
    vtest::PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    vtest::FakeDeviceTree tree;
    tree.AddUsbTty("usb1/1-1", "0403", "QZ000017", "1-1:1.0/ttyUSB0/tty/ttyUSB0");
    tree.AddNode("ttyUSB0", pty.SlavePath());
    const std::string usb0 = (tree.Dev() / "ttyUSB0").string();
    const std::string usb1 = (tree.Dev() / "ttyUSB1").string();
    DeviceIdentity known = IdentifyDevice(usb0);
    EXPECT_EQ(known.ttyName, "ttyUSB0");
    EXPECT_EQ(known.usbSerial, "QZ000017");

    CDeviceWatcher watcher;
    ASSERT_TRUE(watcher.Start()) << watcher.Error();
    EXPECT_FALSE(watcher.UsesUdev());
    EXPECT_TRUE(Quiet(watcher));

    tree.RemoveUsbTty("usb1/1-1", "ttyUSB0");
    ASSERT_TRUE(WaitFor(watcher, { kDisappeared, usb0 }));

    // Another converter takes ttyUSB0 while ours is out: the path is the same, the device is not.
    tree.AddUsbTty("usb1/1-2", "0403", "FT1OTHER", "1-2:1.0/ttyUSB0/tty/ttyUSB0");
    tree.AddNode("ttyUSB0", pty.SlavePath());
    ASSERT_TRUE(WaitFor(watcher, { kAppeared, usb0 }));
    EXPECT_FALSE(IsSameDevice(known, IdentifyDevice(usb0)));

    tree.AddUsbTty("usb1/1-1", "0403", "QZ000017", "1-1:1.0/ttyUSB1/tty/ttyUSB1");
    tree.AddNode("ttyUSB1", pty.SlavePath());
    ASSERT_TRUE(WaitFor(watcher, { kAppeared, usb1 }));
    EXPECT_TRUE(IsSameDevice(known, IdentifyDevice(usb1)));
    EXPECT_TRUE(Quiet(watcher));

    // Names that are not ttys are not reported.
    vtest::FakeDeviceTree::Write(tree.Dev() / "null", "");
    vtest::FakeDeviceTree::Write(tree.Dev() / "ttyUSB7", "");
    std::vector<DeviceEvent> seen;
    ASSERT_TRUE(WaitFor(watcher, { kAppeared, (tree.Dev() / "ttyUSB7").string() }, &seen));
    EXPECT_EQ(seen.size(), 1u);
}

// Without a serial number the by-id link decides, else the path. The by-id directory that udev makes
// with the first device is watched from before it exists.
TEST(DeviceWatcher, ByIdLinkThenPath)
{
    vtest::PtyPair pty;
    vtest::PtyPair later;
    ASSERT_TRUE(pty.Ok() && later.Ok());
    vtest::FakeDeviceTree tree;
    tree.AddUsbTty("usb1/1-3", "067b", "", "1-3:1.0/ttyUSB0/tty/ttyUSB0", "2303"); // no serial
    tree.AddNode("ttyUSB0", pty.SlavePath());
    CDeviceWatcher watcher;
    ASSERT_TRUE(watcher.Start()) << watcher.Error();

    fs::path byId = tree.Dev() / "serial" / "by-id";
    fs::create_directories(byId);
    const std::string link = (byId / "usb-Prolific_USB-Serial_Controller-if00-port0").string();
    fs::create_symlink("../../ttyUSB0", link);
    ASSERT_TRUE(WaitFor(watcher, { kAppeared, link }));

    const std::string usb0 = (tree.Dev() / "ttyUSB0").string();
    DeviceIdentity known = IdentifyDevice(usb0);
    EXPECT_TRUE(known.usbSerial.empty());
    EXPECT_EQ(known.byIdPath, link);
    EXPECT_EQ(IdentifyDevice(link).ttyName, "ttyUSB0");

    // Back as ttyUSB1 with its by-id link: the same; another device at ttyUSB0, without that link, is not.
    tree.RemoveUsbTty("usb1/1-3", "ttyUSB0");
    fs::remove(link);
    tree.AddUsbTty("usb1/1-3", "067b", "", "1-3:1.0/ttyUSB1/tty/ttyUSB1", "2303");
    tree.AddNode("ttyUSB1", later.SlavePath());
    fs::create_symlink("../../ttyUSB1", link);
    EXPECT_TRUE(IsSameDevice(known, IdentifyDevice((tree.Dev() / "ttyUSB1").string())));
    tree.AddTty("devices/platform/serial8250/tty/ttyUSB0", "4");
    tree.AddNode("ttyUSB0", pty.SlavePath());
    EXPECT_FALSE(IsSameDevice(known, IdentifyDevice(usb0)));

    // Neither serial nor link: the path as given.
    auto atPath = [](const std::string& path) {
        DeviceIdentity id;
        id.devicePath = path;
        return id;
    };
    EXPECT_TRUE(IsSameDevice(atPath("/dev/ttyS0"), atPath("/dev/../dev/ttyS0")));
    EXPECT_FALSE(IsSameDevice(atPath("/dev/ttyS0"), atPath("/dev/ttyS1")));
}

// A pty's name goes to the next pty anyone opens (another program's terminal): opened by that name it
// is never the same device again. A link to a pty is a name someone chose and matches by the name.
TEST(DeviceIdentityOfPtys, APtyByItsOwnNameNeverMatchesALinkToOneDoes)
{
    vtest::PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    const DeviceIdentity slave = IdentifyDevice(pty.SlavePath());
    EXPECT_TRUE(slave.pseudoTerminal);
    EXPECT_FALSE(IsSameDevice(slave, IdentifyDevice(pty.SlavePath())));

    char tmpl[] = "/tmp/vantrix-ptylink-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    const fs::path link = fs::path(tmpl) / "balance";
    fs::create_symlink(pty.SlavePath(), link);
    const DeviceIdentity linked = IdentifyDevice(link.string());
    EXPECT_FALSE(linked.pseudoTerminal);
    EXPECT_TRUE(IsSameDevice(linked, IdentifyDevice(link.string())));
    fs::remove_all(tmpl);
}

} // namespace
