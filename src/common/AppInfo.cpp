#include "common/AppInfo.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace velodna {

QString exeBaseName()
{
    if (!QCoreApplication::instance())
        return QString::fromLatin1(kAppTitle);
    const QString base = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    return base.isEmpty() ? QString::fromLatin1(kAppTitle) : base;
}

QString exeFolder()
{
    if (!QCoreApplication::instance())
        return QString();
    return QCoreApplication::applicationDirPath();
}

} // namespace velodna
