// The errno mapping of the port engine and the texts of its open errors.
#include "comm/CCommError.h"

#include <cerrno>
#include <cstring>

CommError MapErrno(int err)
{
    switch (err) {
    case 0:
        return CommError::None;
    case ENOENT:
    case ENODEV:
    case ENXIO:
        return CommError::DeviceNotFound;
    case EACCES:
    case EPERM:
        return CommError::Permission;
    case EBUSY:
    case EWOULDBLOCK:
        return CommError::Busy;
    case ENOTTY:
    case EINVAL:
        return CommError::Settings;
    default:
        return CommError::Resource;
    }
}

std::string OpenErrorText(const std::string& device, int err)
{
    std::string reason = std::strerror(err);
    std::string text = "Cannot open " + device + ": ";
    switch (MapErrno(err)) {
    case CommError::DeviceNotFound:
        return text + "the device does not exist (" + reason + ").";
    case CommError::Permission:
        return text + "permission denied; the user may need to be in the dialout group.";
    case CommError::Busy:
        return text + "the port is in use by another program.";
    case CommError::Settings:
        return text + "it is not a serial device (" + reason + ").";
    default:
        return text + reason + ".";
    }
}
