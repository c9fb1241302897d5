// The serial devices of the system, for the Communication page's connector list.
#include "comm/CComm.h"

#include "comm/FtdiDevices.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

CStringArray CComm::ListSerialDevices()
{
    CStringArray devices;
    std::error_code ec;
    fs::path classDir = fs::path(SysfsRoot()) / "class" / "tty";
    for (const auto& entry : fs::directory_iterator(classDir, ec)) {
        // Only ttys with a device behind them; consoles and ptys have none.
        if (!fs::exists(entry.path() / "device", ec))
            continue;
        std::string name = entry.path().filename().string();
        if (name.rfind("ttyS", 0) == 0) {
            // The 8250 driver registers ttyS0..ttyS31 whether or not a UART answers; type 0 is none.
            std::ifstream type(entry.path() / "type");
            int value = 0;
            if (!(type >> value) || value == 0)
                continue;
        }
        devices.push_back((fs::path(DeviceRoot()) / name).string());
    }
    std::sort(devices.begin(), devices.end());
    return devices;
}
