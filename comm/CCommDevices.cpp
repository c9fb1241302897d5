// The serial devices of the system, for the Communication page's connector list.
#include "comm/CComm.h"

#include "comm/FtdiDevices.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Texts compared with their digit runs as numbers: ttyUSB2 before ttyUSB10.
bool NaturalLess(const std::string& a, const std::string& b)
{
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        const bool da = std::isdigit(static_cast<unsigned char>(a[i])) != 0;
        const bool db = std::isdigit(static_cast<unsigned char>(b[j])) != 0;
        if (da && db) {
            std::size_t ei = i;
            std::size_t ej = j;
            while (ei < a.size() && std::isdigit(static_cast<unsigned char>(a[ei])))
                ++ei;
            while (ej < b.size() && std::isdigit(static_cast<unsigned char>(b[ej])))
                ++ej;
            // Leading zeros aside, the longer run is the larger number.
            std::string_view na(a.data() + i, ei - i);
            std::string_view nb(b.data() + j, ej - j);
            while (na.size() > 1 && na.front() == '0')
                na.remove_prefix(1);
            while (nb.size() > 1 && nb.front() == '0')
                nb.remove_prefix(1);
            if (na.size() != nb.size())
                return na.size() < nb.size();
            if (na != nb)
                return na < nb;
            i = ei;
            j = ej;
        } else {
            if (a[i] != b[j])
                return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
            ++i;
            ++j;
        }
    }
    return a.size() - i < b.size() - j;
}

// "ttyUSB12" is prefix "ttyUSB" and a number.
bool IsNumbered(const std::string& name, const std::string& prefix)
{
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
        return false;
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
        [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
}

// The 8250 driver registers ttyS0..ttyS31 whether or not a UART answers; type 0 is none.
bool HasUart(const std::string& name)
{
    std::ifstream type(fs::path(SysfsRoot()) / "class" / "tty" / name / "type");
    int value = 0;
    return (type >> value) && value != 0;
}

} // namespace

CStringArray CComm::ListSerialDevices()
{
    const fs::path dev = DeviceRoot();
    std::error_code ec;

    // The by-id links survive re-plugging, so they come first, under their own path.
    CStringArray links;
    for (const auto& entry : fs::directory_iterator(dev / "serial" / "by-id", ec))
        links.push_back(entry.path().filename().string());
    std::sort(links.begin(), links.end(), NaturalLess);

    const char* const kinds[] = { "ttyUSB", "ttyACM", "ttyS" };
    std::vector<CStringArray> ttys(std::size(kinds));
    for (const auto& entry : fs::directory_iterator(dev, ec)) {
        const std::string name = entry.path().filename().string();
        for (std::size_t k = 0; k < std::size(kinds); ++k) {
            if (IsNumbered(name, kinds[k]) && (k != 2 || HasUart(name)))
                ttys[k].push_back(name);
        }
    }

    CStringArray devices;
    for (const std::string& link : links)
        devices.push_back((dev / "serial" / "by-id" / link).string());
    for (CStringArray& kind : ttys) {
        std::sort(kind.begin(), kind.end(), NaturalLess);
        for (const std::string& name : kind)
            devices.push_back((dev / name).string());
    }
    return devices;
}
