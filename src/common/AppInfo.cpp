/*
 * Works out where the running copy finds its data, starting from the folder of its executable. A
 * copy inside its build tree gets paths fixed at compile time; another one gets the installed
 * folder, if that is really there. The executable's path comes from Qt's application object, so
 * until that exists the folder lookups built on it give an empty string, which callers must take
 * as "none".
 */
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
    // A file name that starts with its only dot has an empty base name, hence the second fallback.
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
    // From /usr/bin the default gives /usr/bin/../share/velodna, cleaned to /usr/share/velodna.
    const QString folder = QDir::cleanPath(QDir(exeFolder).filePath(relative));
    // The demo is installed with every copy; a folder of that name without
    // it is not ours.
    return QFileInfo(QDir(folder).filePath(QStringLiteral("demo"))).isDir() ? folder : QString();
}

QString installedDataFolder()
{
    return installedDataFolderFor(exeFolder(), QStringLiteral(VELODNA_INSTALL_DATA_RELATIVE));
}

bool isInsideFolder(const QString& exeFolder, const QString& buildTree)
{
    if (exeFolder.isEmpty() || buildTree.isEmpty())
        return false;
    // Compared as the file system resolves them, so neither a link into the
    // build tree nor ".." out of it is taken for it.
    const QString exe = QFileInfo(exeFolder).canonicalFilePath();
    const QString tree = QFileInfo(buildTree).canonicalFilePath();
    if (exe.isEmpty() || tree.isEmpty())
        return false;
    // The added slash keeps a sibling out: with the tree /w/build, /w/build2/app does not match.
    return exe == tree || exe.startsWith(tree.endsWith(u'/') ? tree : tree + u'/');
}

bool runsInBuildTree()
{
#ifdef VELODNA_BUILD_DIR
    return isInsideFolder(exeFolder(), QStringLiteral(VELODNA_BUILD_DIR));
#else
    return false;
#endif
}

QString sourceDataFolder()
{
#ifdef VELODNA_SOURCE_DATA_DIR
    if (runsInBuildTree())
        return QStringLiteral(VELODNA_SOURCE_DATA_DIR);
#endif
    return QString();
}

QString translationsFolder()
{
#ifdef VELODNA_BUILD_DIR
    if (runsInBuildTree())
        return QStringLiteral(VELODNA_BUILD_DIR "/translations");
#endif
    const QString installed = installedDataFolder();
    return installed.isEmpty() ? QString() : installed + QStringLiteral("/translations");
}

QString userConfigFolder()
{
    // Qt ends this path with the application name, so the name must be set before the first call.
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
}

} // namespace velodna
