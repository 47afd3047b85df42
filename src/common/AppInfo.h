#pragma once
#include <QString>

namespace velodna {
// The model name shown in titles and message boxes, and the base name of the
// settings file.
inline constexpr const char* kAppTitle = "VelodnaDar4";
// The console window's title (UTF-8), which is also its accessible name.
inline constexpr const char* kConsoleTitle = "集中操作盤";
// Base name of the running executable (no folder, no extension); falls back
// to the model name when no application object exists.
QString exeBaseName();
// Folder of the running executable.
QString exeFolder();
// The shared data folder of an installed copy (the demo, the voices), found
// at its fixed place relative to the executable's folder; empty when the
// program runs from a build tree or any other folder without one. An
// installed copy keeps everything it writes in the user's configuration
// folder, never beside the executable.
QString installedDataFolder();
// The same for an executable in exeFolder; relative names the data folder
// relative to the executable's folder.
QString installedDataFolderFor(const QString& exeFolder, const QString& relative);
// Whether the running executable lies inside the build tree it was built
// in, the only case in which it may use the source tree's files.
bool runsInBuildTree();
// The same for an executable in exeFolder and a build tree at buildTree.
bool isInsideFolder(const QString& exeFolder, const QString& buildTree);
// The source tree's data folder, as set-up filled it; empty unless
// runsInBuildTree().
QString sourceDataFolder();
// Where the program's own translations (velodna_ja.qm) are: the build
// tree's translations folder for a copy run there, the installed data
// folder's otherwise; empty when neither exists.
QString translationsFolder();
// The writable folder of the user's own files for this program; the
// fallback for everything an uninstalled copy keeps beside the executable.
QString userConfigFolder();
} // namespace velodna
