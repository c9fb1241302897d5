// The USB converter back end against a small fake sysfs tree whose tty leads to a pty.
#include "comm/FtdiDevices.h"
#include "comm/CComm.h"
#include "records/CCommParameter.h"
#include "tests/support/PtyPair.h"
#include "tests/support/RecordingTarget.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Each test gets a new tree and a new pty. SetUp builds the tree and then points the two root
// variables at it, so the lookups in the test bodies read these directories and not the machine's
// own. Both variables are process-wide, so TearDown has to unset them before another test runs.
class FakeSysfs : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X's in place, so the template must be a writable array.
        char tmpl[] = "/tmp/vantrix-sysfs-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        m_root = tmpl;
        ASSERT_TRUE(m_pty.Ok());
        fs::create_directories(m_root / "sys" / "class" / "tty");
        fs::create_directories(m_root / "dev");
        // An FTDI converter, a second interface of a dual converter, an Arduino, a UART and a console.
        AddUsbTty("usb1/1-1", "0403", "FT9XK2AB", "1-1:1.0/ttyUSB0/tty/ttyUSB0");
        // Interface 1.1 is made before 1.0, so port A must come from the interface number, not
        // from the order of creation.
        AddUsbTty("usb1/1-2", "0403", "FT5DUAL", "1-2:1.1/ttyUSB2/tty/ttyUSB2");
        // The second call for usb1/1-2 adds only a tty below the same device: idVendor is kept and
        // the serial is rewritten with the same text.
        AddUsbTty("usb1/1-2", "0403", "FT5DUAL", "1-2:1.0/ttyUSB1/tty/ttyUSB1");
        // Here the tty sits right below the interface, without a ttyUSB level. Vendor 2341 keeps
        // it out of the FTDI list, yet it can be found by its serial number.
        AddUsbTty("usb2/2-1", "2341", "QZ0042", "2-1:1.0/tty/ttyACM0");
        AddTty("devices/platform/serial8250/tty/ttyS0", "4");
        AddTty("devices/platform/serial8250/tty/ttyS1", "0");
        AddTty("devices/virtual/tty/tty1");
        // Only ttyUSB0 gets a node. The other lookups must still return a path, although nothing
        // exists there.
        fs::create_symlink(m_pty.SlavePath(), m_root / "dev" / "ttyUSB0");
        ::setenv("VANTRIX_SYSFS_ROOT", (m_root / "sys").c_str(), 1);
        ::setenv("VANTRIX_DEV_ROOT", (m_root / "dev").c_str(), 1);
    }

    void TearDown() override
    {
        ::unsetenv("VANTRIX_SYSFS_ROOT");
        ::unsetenv("VANTRIX_DEV_ROOT");
        std::error_code ec;
        // remove_all deletes links without following them, so the "device" links that point back
        // up the tree cause no loop and the pty stays untouched.
        fs::remove_all(m_root, ec);
    }

    static void Write(const fs::path& file, const std::string& text) { std::ofstream(file) << text << "\n"; }

    void AddUsbTty(const std::string& usbDevice, const std::string& vendor, const std::string& serial,
        const std::string& ttyBelow)
    {
        // With "usb1/1-1" and "1-1:1.0/ttyUSB0/tty/ttyUSB0", the last path part names the class
        // link: sys/class/tty/ttyUSB0 leads to the full directory below usb1/1-1.
        fs::path device = m_root / "sys" / "devices" / "pci0000:00" / usbDevice;
        fs::create_directories(device / ttyBelow);
        if (!fs::exists(device / "idVendor"))
            Write(device / "idVendor", vendor);
        Write(device / "serial", serial);
        fs::create_symlink(
            device / ttyBelow, m_root / "sys" / "class" / "tty" / fs::path(ttyBelow).filename());
        // Real sysfs links a tty to its port device; the USB device stands in for it here.
        fs::create_directory_symlink(device, device / ttyBelow / "device");
    }

    void AddTty(const std::string& path, const std::string& uartType = {})
    {
        fs::create_directories(m_root / "sys" / path);
        if (!uartType.empty()) {
            Write(m_root / "sys" / path / "type", uartType);
            fs::create_directory_symlink(
                m_root / "sys" / "devices" / "platform", m_root / "sys" / path / "device");
        }
        fs::create_symlink(
            m_root / "sys" / path, m_root / "sys" / "class" / "tty" / fs::path(path).filename());
    }

    fs::path m_root;
    vtest::PtyPair m_pty;
};

TEST_F(FakeSysfs, ListsFtdiSerialNumbersOnly)
{
    // The dual converter's single serial FT5DUAL appears once per port with a letter added. The
    // order follows the text, not the tty number: ttyUSB0's FT9XK2AB comes last.
    EXPECT_EQ(ListFtdiSerialNumbers(), (CStringArray { "FT5DUALA", "FT5DUALB", "FT9XK2AB" }));
}

TEST_F(FakeSysfs, FindsTheTtyOfASerialNumber)
{
    EXPECT_EQ(FindTtyBySerialNumber("FT9XK2AB"), (m_root / "dev" / "ttyUSB0").string());
    EXPECT_EQ(FindTtyBySerialNumber("QZ0042"), (m_root / "dev" / "ttyACM0").string());
    EXPECT_EQ(FindTtyBySerialNumber("FT9XK2A"), std::nullopt); // exact match only
    // The ports of a dual converter by letter, ordered by interface number; the bare serial opens port A.
    EXPECT_EQ(FindTtyBySerialNumber("FT5DUALA"), (m_root / "dev" / "ttyUSB1").string());
    EXPECT_EQ(FindTtyBySerialNumber("FT5DUALB"), (m_root / "dev" / "ttyUSB2").string());
    EXPECT_EQ(FindTtyBySerialNumber("FT5DUAL"), (m_root / "dev" / "ttyUSB1").string());
    EXPECT_EQ(FindTtyBySerialNumber("FT5DUALC"), std::nullopt);
    EXPECT_EQ(FindTtyBySerialNumber(""), std::nullopt);
}

TEST_F(FakeSysfs, EngineOpensTheConverterBySerialNumber)
{
    vtest::RecordingTarget target;
    CComm comm;
    comm.Create(&target);
    CCommParameter p;
    p.m_strConnector = "FT9XK2AB";
    p.m_nPort = -1;
    ASSERT_TRUE(comm.Configure(p)) << comm.LastErrorText();
    EXPECT_TRUE(comm.UsesFtdi());
    // The serial number led to dev/ttyUSB0, a link to the slave, so bytes written to the master
    // reach the engine as from a converter.
    ASSERT_TRUE(m_pty.WriteMaster("W 12.5 g\r"));
    auto note = target.Next();
    ASSERT_TRUE(note);
    EXPECT_EQ(note->lParam, kComRxChar);
    comm.Send("P\r");
    EXPECT_EQ(m_pty.ReadMaster(2), "P\r");

    // Unplugged converters and lower-case names are not found.
    p.m_strConnector = "FT0000XX";
    EXPECT_FALSE(comm.Configure(p));
    EXPECT_EQ(comm.LastError(), CommError::DeviceNotFound);
    EXPECT_NE(comm.LastErrorText().find("FT0000XX"), std::string::npos);
    p.m_strConnector = "ft9xk2ab";
    EXPECT_FALSE(comm.Configure(p));
    EXPECT_FALSE(comm.UsesFtdi());
}

TEST_F(FakeSysfs, ListsSerialDevicesByIdFirstThenInNaturalOrder)
{
    // ttyUSB0 is left out of the loop below: SetUp linked it to the pty, and Write would follow
    // the link and send a newline into it.
    fs::path dev = m_root / "dev";
    // Device nodes stand in as plain files; ttyS1 has no UART and ttyS5 no sysfs entry at all.
    for (const char* name : { "ttyUSB1", "ttyUSB10", "ttyUSB2", "ttyACM0", "ttyS0", "ttyS1", "ttyS5", "tty1",
             "console", "ttyUSBx" })
        Write(dev / name, "");
    fs::create_directories(dev / "serial" / "by-id");
    // The relative targets resolve from by-id, two levels up to dev. Plain text order would put
    // port10 before port2, and ttyUSB10 before ttyUSB2. The two linked ttys are expected twice, by
    // link and by node.
    fs::create_symlink("../../ttyUSB10", dev / "serial" / "by-id" / "usb-FTDI_FT232R_FT9XK2AB-if00-port10");
    fs::create_symlink("../../ttyUSB1", dev / "serial" / "by-id" / "usb-FTDI_FT232R_FT9XK2AB-if00-port2");
    EXPECT_EQ(CComm::ListSerialDevices(),
        (CStringArray { (dev / "serial/by-id/usb-FTDI_FT232R_FT9XK2AB-if00-port2").string(),
            (dev / "serial/by-id/usb-FTDI_FT232R_FT9XK2AB-if00-port10").string(), (dev / "ttyUSB0").string(),
            (dev / "ttyUSB1").string(), (dev / "ttyUSB2").string(), (dev / "ttyUSB10").string(),
            (dev / "ttyACM0").string(), (dev / "ttyS0").string() }));
}

// Without the fixture the test sets and unsets the variables itself. It uses EXPECT, which carries
// on after a failure, so the unsetting is still reached.
TEST(Ftdi, NoSysfsTreeListsNothing)
{
    ::setenv("VANTRIX_SYSFS_ROOT", "/tmp/vantrix-no-such-sysfs", 1);
    EXPECT_TRUE(ListFtdiSerialNumbers().empty());
    EXPECT_EQ(FindTtyBySerialNumber("FT9XK2AB"), std::nullopt);
    ::setenv("VANTRIX_DEV_ROOT", "/tmp/vantrix-no-such-dev", 1);
    EXPECT_TRUE(CComm::ListSerialDevices().empty());
    ::unsetenv("VANTRIX_SYSFS_ROOT");
    ::unsetenv("VANTRIX_DEV_ROOT");
}

} // namespace
