#pragma once
#include <QString>

namespace velodna {

// The system's generation in the terms the digit cells' look is chosen by:
// a platform identifier (1 was the old consumer family) and a major version
// (4 was the old business generation). Every system this program runs on is
// a current one, so it reports platform 2 and a major version above 4, and
// the cells are drawn bold without extra spacing.
struct OsVersion {
    int platformId = 2;
    int major = 10;
};

OsVersion osVersion();

// Name of the running system, e.g. "Debian GNU/Linux 12 (bookworm)".
QString GetOsInfo();

} // namespace velodna
