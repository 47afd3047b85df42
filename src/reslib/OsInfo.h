#pragma once
#include <QString>

namespace velodna {

struct OsVersion {
    int platformId = 2; // 1 = the old consumer family; everything current reports 2
    int major = 0;
};

// Platform identifier and major version of the running system (kernel major
// version here). Used for the digit cells' weight and spacing rule.
OsVersion osVersion();

// Name of the running system, e.g. "Debian GNU/Linux 12 (bookworm)".
QString GetOsInfo();

} // namespace velodna
