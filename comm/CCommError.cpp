// The errno mapping of the port engine and the texts of its open errors.
#include "comm/CCommError.h"

#include "comm/PortAdvice.h"

#include <cerrno>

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
    return OpenFailureText(device, err);
}
