#include "common/FailureCode.h"

#include <cerrno>

namespace velodna {

int failureCodeForErrno(int err)
{
    switch (err) {
    case ENOENT:
        return kFileNotFound;
    case ENOTDIR:
        return kPathNotFound;
    case EIO:
        return kDeviceIoError;
    case ENOSPC:
    case EDQUOT:
        return kDiskFull;
    case ENXIO:
    case ENODEV:
#ifdef ENOMEDIUM
    case ENOMEDIUM:
#endif
        return kDeviceUnavailable;
    case ENOMEM:
        return kOutOfMemory;
    default:
        // Access denied, a directory, a name too long, a loop of links: all
        // "this path cannot be opened as a file".
        return kPathFileAccessError;
    }
}

} // namespace velodna
