// Other holders of a port found in /proc, and the open-failure texts that name the next step: a real
// child process holding a pty, then fake sysfs, /dev and /proc trees for the cases a test cannot stage
// (ModemManager, converters, devices that are not there).
#include "comm/PortHolders.h"
#include "comm/CComm.h"
#include "comm/PortAdvice.h"
#include "tests/comm/FakeDeviceTree.h"
#include "tests/support/PortParameter.h"
#include "tests/support/PtyPair.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::size_t Count(const std::string& text, const std::string& part)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// A child process named "vantrix-holder" that holds `device` open (and locked, when asked) until it is
// killed.
class HolderProcess {
public:
    HolderProcess(const std::string& device, bool lock)
    {
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(ready[0]);
            // Only the device: a master side inherited from the test would make it the line's other end.
            for (int fd = 3; fd < 1024; ++fd)
                if (fd != ready[1])
                    ::close(fd);
            ::prctl(PR_SET_NAME, "vantrix-holder");
            int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY);
            if (fd < 0 || (lock && ::flock(fd, LOCK_EX | LOCK_NB) != 0))
                ::_exit(1);
            (void)!::write(ready[1], "r", 1);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char c = 0;
        m_ok = m_pid > 0 && ::read(ready[0], &c, 1) == 1;
        ::close(ready[0]);
    }
    ~HolderProcess() { Stop(); }

    bool Ok() const { return m_ok; }
    int Pid() const { return m_pid; }
    void Stop()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
            m_pid = -1;
        }
    }

private:
    int m_pid = -1;
    bool m_ok = false;
};

TEST(PortHolders, AChildHoldingThePtyIsFoundAndNamedInTheEnginesWarning)
{
    vtest::PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    // This process holds the slave too (the fixture and the engine below); it never counts.
    EXPECT_TRUE(FindPortHolders(pty.SlavePath()).empty());
    {
        // A process with the master side as well (as the simulator keeps its slave open) is the other end
        // of the line, not another holder. The child inherits the fixture's master and slave.
        struct OtherEnd {
            pid_t pid = ::fork();
            ~OtherEnd()
            {
                if (pid > 0) {
                    ::kill(pid, SIGKILL);
                    ::waitpid(pid, nullptr, 0);
                }
            }
        } otherEnd;
        if (otherEnd.pid == 0) {
            for (;;)
                ::pause();
        }
        ASSERT_GT(otherEnd.pid, 0);
        EXPECT_TRUE(FindPortHolders(pty.SlavePath()).empty());
        CComm comm;
        ASSERT_TRUE(comm.Configure(vtest::PortParameter(pty.SlavePath()))) << comm.LastErrorText();
        EXPECT_TRUE(comm.ConnectWarnings().empty());
    }

    HolderProcess holder(pty.SlavePath(), false);
    ASSERT_TRUE(holder.Ok());
    EXPECT_EQ(
        FindPortHolders(pty.SlavePath()), (std::vector<PortHolder> { { holder.Pid(), "vantrix-holder" } }));

    CComm comm;
    ASSERT_TRUE(comm.Configure(vtest::PortParameter(pty.SlavePath()))) << comm.LastErrorText();
    ASSERT_EQ(comm.ConnectWarnings().size(), 1u);
    const std::string warning = comm.ConnectWarnings()[0];
    EXPECT_EQ(warning.rfind(pty.SlavePath() + " is also open in vantrix-holder (pid "
                      + std::to_string(holder.Pid()) + ")",
                  0),
        0u)
        << warning;

    holder.Stop();
    EXPECT_TRUE(FindPortHolders(pty.SlavePath()).empty());
    ASSERT_TRUE(comm.Configure(vtest::PortParameter(pty.SlavePath())));
    EXPECT_TRUE(comm.ConnectWarnings().empty());

    // Not a character device, or not there: nobody holds it.
    EXPECT_TRUE(FindPortHolders("/tmp").empty());
    EXPECT_TRUE(FindPortHolders("/dev/vantrix-no-such-device").empty());
}

TEST(PortHolders, BusyPortNamesTheProgramThatHoldsIt)
{
    vtest::PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    HolderProcess holder(pty.SlavePath(), true);
    ASSERT_TRUE(holder.Ok());
    CComm comm;
    EXPECT_FALSE(comm.Configure(vtest::PortParameter(pty.SlavePath())));
    EXPECT_EQ(comm.LastError(), CommError::Busy);
    EXPECT_EQ(comm.LastErrorText(),
        "Cannot open " + pty.SlavePath() + ": the port is in use by vantrix-holder (pid "
            + std::to_string(holder.Pid()) + "). Close that program, then connect again.");
}

TEST(PortHolders, FakeProcTree)
{
    vtest::PtyPair pty;
    vtest::PtyPair other;
    ASSERT_TRUE(pty.Ok() && other.Ok());
    vtest::FakeDeviceTree tree;
    tree.AddNode("ttyUSB0", pty.SlavePath());
    const std::string device = (tree.Dev() / "ttyUSB0").string();
    // Holders of the same device under another name count; other devices, sockets, this process and
    // entries that are not processes do not.
    tree.AddProcess(4242, "minicom", { "/dev/null", "socket:[77]", pty.SlavePath() });
    tree.AddProcess(99, "cat", { device });
    tree.AddProcess(7, "picocom", { other.SlavePath() });
    tree.AddProcess(static_cast<int>(::getpid()), "self", { pty.SlavePath() });
    tree.AddProcess(0, "x", {});
    std::filesystem::create_directories(tree.Proc() / "self" / "fd");
    std::vector<PortHolder> holders = FindPortHolders(device);
    EXPECT_EQ(holders, (std::vector<PortHolder> { { 99, "cat" }, { 4242, "minicom" } }));
    EXPECT_EQ(DescribeHolders(holders), "cat (pid 99) and minicom (pid 4242)");
    EXPECT_EQ(DescribeHolders({ { 1, "a" }, { 2, "b" }, { 3, "c" } }), "a (pid 1), b (pid 2) and c (pid 3)");
    EXPECT_EQ(OpenFailureText(device, EBUSY),
        "Cannot open " + device
            + ": the port is in use by cat (pid 99) and minicom (pid 4242). Close those programs, then "
              "connect "
              "again.");
    EXPECT_EQ(OpenFailureText(device, EWOULDBLOCK), OpenFailureText(device, EBUSY));
    EXPECT_TRUE(IsProcessRunning("picocom"));
    EXPECT_FALSE(IsProcessRunning("ModemManager"));
}

// ModemManager opens a new ttyACM device for a few seconds to probe it. It runs as root, so an ordinary
// user sees it run but not what it holds: the text names it in both cases, with a rule for this device.
TEST(PortAdvice, ModemManagerProbingATtyAcm)
{
    vtest::PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    vtest::FakeDeviceTree tree;
    tree.AddUsbTty("usb2/2-1", "2341", "8573531", "2-1:1.0/tty/ttyACM0", "0043");
    tree.AddNode("ttyACM0", pty.SlavePath());
    const std::string device = (tree.Dev() / "ttyACM0").string();
    const std::string rule = "SUBSYSTEMS==\"usb\", ATTRS{idVendor}==\"2341\", ATTRS{idProduct}==\"0043\", "
                             "ENV{ID_MM_DEVICE_IGNORE}=\"1\"";

    // Without ModemManager, a busy ttyACM is like any other.
    EXPECT_EQ(Count(OpenFailureText(device, EBUSY), "ModemManager"), 0u);

    tree.AddProcess(312, "ModemManager", {}); // running, its descriptors hidden
    std::string text = OpenFailureText(device, EBUSY);
    EXPECT_EQ(text.rfind("Cannot open " + device + ": ModemManager is probing it", 0), 0u) << text;
    EXPECT_NE(text.find("connect again in a moment"), std::string::npos);
    EXPECT_NE(text.find(rule), std::string::npos) << text;
    EXPECT_NE(text.find("/etc/udev/rules.d/"), std::string::npos);

    // Seen holding the port (as root sees it), also after an open that worked.
    tree.AddProcess(313, "ModemManager", { pty.SlavePath() });
    EXPECT_EQ(
        OpenFailureText(device, EBUSY).rfind("Cannot open " + device + ": ModemManager is probing it", 0),
        0u);
    std::string shared = SharedPortText(device, FindPortHolders(device));
    EXPECT_EQ(shared.rfind(device + " is also open in ModemManager (pid 313)", 0), 0u) << shared;
    EXPECT_NE(shared.find(rule), std::string::npos);
}

TEST(PortAdvice, MissingDevicesPermissionAndConverters)
{
    vtest::PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    vtest::FakeDeviceTree tree;
    const std::string missing = (tree.Dev() / "ttyUSB9").string();
    EXPECT_EQ(OpenFailureText(missing, ENOENT),
        "Cannot open " + missing
            + ": the device does not exist. No serial device is present; is the instrument's cable or "
              "adapter "
              "plugged in?");
    EXPECT_EQ(ConverterMissingText("FT0000XX"),
        "No USB serial converter with the serial number FT0000XX is plugged in. No converter is plugged in.");

    tree.AddUsbTty("usb1/1-1", "0403", "FT9XK2AB", "1-1:1.0/ttyUSB0/tty/ttyUSB0");
    tree.AddTty("devices/platform/serial8250/tty/ttyS0", "4");
    tree.AddNode("ttyUSB0", pty.SlavePath());
    tree.AddNode("ttyS0", pty.SlavePath());
    const std::string dev = tree.Dev().string();
    for (int err : { ENOENT, ENODEV, ENXIO })
        EXPECT_EQ(OpenFailureText(missing, err),
            "Cannot open " + missing + ": the device does not exist. Serial devices present: " + dev
                + "/ttyUSB0, " + dev + "/ttyS0.");
    EXPECT_EQ(ConverterMissingText("FT0000XX"),
        "No USB serial converter with the serial number FT0000XX is plugged in. Converters plugged in: "
        "FT9XK2AB.");

    // A pty's group (tty) may only write: joining it would not help, so no group is suggested (the
    // advice used to send everyone to dialout).
    const DeviceAccess ptyAccess = DeviceAccessOf(pty.SlavePath());
    ASSERT_TRUE(ptyAccess.known);
    EXPECT_FALSE(ptyAccess.groupMayOpen);
    for (int err : { EACCES, EPERM }) {
        const std::string text = OpenFailureText(pty.SlavePath(), err);
        EXPECT_EQ(text, PermissionAdvice(pty.SlavePath(), ptyAccess));
        EXPECT_EQ(text.find("usermod"), std::string::npos) << text;
    }

    // The engine gives the text as it is: one "Cannot open", no strerror text doubled in front.
    CComm comm;
    EXPECT_FALSE(comm.Configure(vtest::PortParameter(missing)));
    EXPECT_EQ(comm.LastError(), CommError::DeviceNotFound);
    EXPECT_EQ(comm.LastErrorText(), OpenFailureText(missing, ENOENT));
    EXPECT_EQ(Count(comm.LastErrorText(), "annot open"), 1u);
}

} // namespace

namespace {

// The permission advice fits the device and the user: the group to join only when it may open the
// device and the user is not in it.
TEST(PortAdvice, PermissionAdviceFitsTheDeviceAndTheUser)
{
    const std::string dev = "/dev/ttyUSB0";
    const std::string denied = "Cannot open /dev/ttyUSB0: permission denied";
    struct Case {
        const char* what;
        DeviceAccess access;
        std::string text;
    };
    const Case cases[] = {
        { "the usual: a dialout device, the user not in dialout",
            { true, "root", "dialout", 0660, true, true, false, false },
            denied
                + " (owner root, group dialout, mode 0660). Members of the dialout group may open it; add "
                  "your "
                  "user to it with: sudo usermod -aG dialout $USER, then log out and in again." },
        { "another distribution's group", { true, "root", "uucp", 0660, true, true, false, false },
            denied
                + " (owner root, group uucp, mode 0660). Members of the uucp group may open it; add your "
                  "user "
                  "to it with: sudo usermod -aG uucp $USER, then log out and in again." },
        { "added to the group since this login", { true, "root", "dialout", 0660, true, true, false, true },
            denied
                + " (owner root, group dialout, mode 0660). Your user was added to the dialout group after "
                  "this session began: log out and in again (or run newgrp dialout)." },
        { "root's alone: no group would help", { true, "root", "root", 0600, true, false, false, false },
            denied
                + " (owner root, group root, mode 0600). Only its owner may read and write it, so joining a "
                  "group would not help: open it as root, or have a udev rule give it to a group "
                  "(GROUP=\"dialout\", MODE=\"0660\" in /etc/udev/rules.d/99-vantrix.rules)." },
        { "in the group already", { true, "root", "dialout", 0660, true, true, true, true },
            denied
                + " (owner root, group dialout, mode 0660). This session is in the dialout group already, so "
                  "something else refuses it (an access control list or a security module: see getfacl "
                  "/dev/ttyUSB0)." },
        { "not even the owner's", { true, "ann", "tty", 0000, false, false, false, false },
            denied
                + " (owner ann, group tty, mode 0000). Not even its owner may read and write it, so no group "
                  "would help: give it back its mode (sudo chmod 0660 /dev/ttyUSB0) or have a udev rule set "
                  "one "
                  "(MODE=\"0660\")." },
        { "nothing known", {}, denied + "." },
    };
    for (const Case& c : cases)
        EXPECT_EQ(PermissionAdvice(dev, c.access), c.text) << c.what;
}

} // namespace
