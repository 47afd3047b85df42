#include "reslib/OsInfo.h"

#include <QSysInfo>

namespace velodna {

OsVersion osVersion()
{
    OsVersion v;
    v.platformId = 2;
    v.major = QSysInfo::kernelVersion().section(QLatin1Char('.'), 0, 0).toInt();
    return v;
}

QString GetOsInfo() { return QSysInfo::prettyProductName(); }

} // namespace velodna
