#include "common/AppInfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#ifndef VELODNA_INSTALL_DATA_RELATIVE
#define VELODNA_INSTALL_DATA_RELATIVE "../share/velodna"
#endif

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

QString installedDataFolderFor(const QString& exeFolder, const QString& relative)
{
    if (exeFolder.isEmpty() || relative.isEmpty())
        return QString();
    const QString folder = QDir::cleanPath(QDir(exeFolder).filePath(relative));
    // The demo is installed with every copy; a folder of that name without
    // it is not ours.
    return QFileInfo(QDir(folder).filePath(QStringLiteral("demo"))).isDir() ? folder : QString();
}

QString installedDataFolder()
{
    return installedDataFolderFor(exeFolder(), QStringLiteral(VELODNA_INSTALL_DATA_RELATIVE));
}

QString userConfigFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
}

} // namespace velodna
