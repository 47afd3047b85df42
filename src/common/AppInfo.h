#pragma once
#include <QString>

namespace velodna {
// The model name shown in titles and message boxes, and the base name of the
// settings file.
inline constexpr const char* kAppTitle = "VelodnaDar4";
// Base name of the running executable (no folder, no extension); falls back
// to the model name when no application object exists.
QString exeBaseName();
// Folder of the running executable.
QString exeFolder();
} // namespace velodna
