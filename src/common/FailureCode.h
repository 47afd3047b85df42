#pragma once
// One numbering for failure codes wherever a code is shown to the user.
namespace velodna {
enum FailureCode : int {
    kOutOfMemory = 7,
    kOutOfStack = 28,
    kInternalError = 51,
    kFileNotFound = 53,
    kDeviceIoError = 57,
    kDiskFull = 61,
    kInputPastEndOfFile = 62,
    kDeviceUnavailable = 68,
    kPathFileAccessError = 75,
    kPathNotFound = 76,
    kInvalidPropertyValue = 380,
    kInvalidPicture = 481,
};

// The code shown for a failed open, stat, read or write of a file, by its errno.
// A missing file is 53; the caller decides when a missing folder makes it 76.
int failureCodeForErrno(int err);
} // namespace velodna
