// Fake sysfs, /dev and /proc trees under a temporary directory, for the lookups that VANTRIX_SYSFS_ROOT,
// VANTRIX_DEV_ROOT and VANTRIX_PROC_ROOT redirect. Device nodes are links to real ptys, so an engine can
// open what the lookups find.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace vtest {

class FakeDeviceTree {
public:
    // Makes the empty trees and points the three variables at them.
    FakeDeviceTree()
    {
        char tmpl[] = "/tmp/vantrix-devtree-XXXXXX";
        if (::mkdtemp(tmpl))
            m_root = tmpl;
        std::filesystem::create_directories(Sys() / "class" / "tty");
        std::filesystem::create_directories(Dev());
        std::filesystem::create_directories(Proc());
        ::setenv("VANTRIX_SYSFS_ROOT", Sys().c_str(), 1);
        ::setenv("VANTRIX_DEV_ROOT", Dev().c_str(), 1);
        ::setenv("VANTRIX_PROC_ROOT", Proc().c_str(), 1);
    }
    ~FakeDeviceTree()
    {
        ::unsetenv("VANTRIX_SYSFS_ROOT");
        ::unsetenv("VANTRIX_DEV_ROOT");
        ::unsetenv("VANTRIX_PROC_ROOT");
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
    }
    FakeDeviceTree(const FakeDeviceTree&) = delete;
    FakeDeviceTree& operator=(const FakeDeviceTree&) = delete;

    std::filesystem::path Sys() const { return m_root / "sys"; }
    std::filesystem::path Dev() const { return m_root / "dev"; }
    std::filesystem::path Proc() const { return m_root / "proc"; }

    static void Write(const std::filesystem::path& file, const std::string& text)
    {
        std::ofstream(file) << text << "\n";
    }

    // A tty below the USB device usbDevice ("usb1/1-1"), at ttyBelow ("1-1:1.0/ttyUSB0/tty/ttyUSB0").
    void AddUsbTty(const std::string& usbDevice, const std::string& vendor, const std::string& serial,
        const std::string& ttyBelow, const std::string& product = "6001")
    {
        namespace fs = std::filesystem;
        fs::path device = Sys() / "devices" / "pci0000:00" / usbDevice;
        fs::create_directories(device / ttyBelow);
        if (!fs::exists(device / "idVendor")) {
            Write(device / "idVendor", vendor);
            Write(device / "idProduct", product);
        }
        if (!serial.empty())
            Write(device / "serial", serial);
        fs::create_symlink(device / ttyBelow, Sys() / "class" / "tty" / fs::path(ttyBelow).filename());
        // Real sysfs links a tty to its port device; the USB device stands in for it here.
        fs::create_directory_symlink(device, device / ttyBelow / "device");
    }

    // A tty without USB parent (a UART when uartType is given, else a virtual console).
    void AddTty(const std::string& path, const std::string& uartType = {})
    {
        namespace fs = std::filesystem;
        fs::create_directories(Sys() / path);
        if (!uartType.empty()) {
            Write(Sys() / path / "type", uartType);
            fs::create_directory_symlink(Sys() / "devices" / "platform", Sys() / path / "device");
        }
        fs::create_symlink(Sys() / path, Sys() / "class" / "tty" / fs::path(path).filename());
    }

    // Unplugging: the node goes, then the sysfs entry, as the kernel does it.
    void RemoveUsbTty(const std::string& usbDevice, const std::string& name)
    {
        namespace fs = std::filesystem;
        std::error_code ec;
        fs::remove(Dev() / name, ec);
        fs::remove(Sys() / "class" / "tty" / name, ec);
        fs::remove_all(Sys() / "devices" / "pci0000:00" / usbDevice, ec);
    }

    // The device node `name`, a link to a real tty (a pty slave).
    void AddNode(const std::string& name, const std::string& target)
    {
        std::filesystem::create_symlink(target, Dev() / name);
    }

    // A process `pid` named `name` whose descriptors 3, 4, ... lead to `targets`.
    void AddProcess(int pid, const std::string& name, const std::vector<std::string>& targets)
    {
        namespace fs = std::filesystem;
        fs::path dir = Proc() / std::to_string(pid);
        fs::create_directories(dir / "fd");
        Write(dir / "comm", name);
        int fd = 3;
        for (const std::string& target : targets)
            fs::create_symlink(target, dir / "fd" / std::to_string(fd++));
    }

private:
    std::filesystem::path m_root;
};

} // namespace vtest
