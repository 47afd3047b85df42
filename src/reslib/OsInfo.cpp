#include "reslib/OsInfo.h"

#include <QSysInfo>

namespace velodna {

OsVersion osVersion()
{
    // The kernel's own version number says nothing about that generation
    // (kernel 4.x is as current as 6.x), so it is not used here.
    return OsVersion{};
}

QString GetOsInfo() { return QSysInfo::prettyProductName(); }

} // namespace velodna
