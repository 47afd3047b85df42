#pragma once
// What every tool prints for --version, and the locale's language for the
// rest of what it prints.
#include "common/Language.h"

#include <QCoreApplication>
#include <QString>

namespace velodna {

inline QString toolVersionText(const char* tool)
{
    return QStringLiteral("%1 (Velodna) %2.%3.%4")
        .arg(QLatin1String(tool))
        .arg(VELODNA_VERSION_MAJOR)
        .arg(VELODNA_VERSION_MINOR)
        .arg(VELODNA_VERSION_PATCH);
}

} // namespace velodna
