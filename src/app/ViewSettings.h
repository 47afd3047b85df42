#pragma once
// Settings of ours that the binary settings file has no room for, kept in a
// small INI file beside it (<base>.ini next to <base>.in4): whether the panel
// was full screen at exit, and on which screen. Read at start after the
// binary file, written at exit after it; a missing or unreadable file leaves
// the defaults.
#include <QString>
#include <optional>

namespace velodna {

struct IniEnvironment;

struct ViewSettings {
    bool fullScreen = false;
    QString screenName; // QScreen::name(); empty: the panel's own screen
};

// The INI file in the folder the binary settings file is read from, or
// written to.
QString viewSettingsReadPath(const IniEnvironment& env);
QString viewSettingsWritePath(const IniEnvironment& env);

ViewSettings readViewSettings(const QString& path);
// Returns why the file could not be written, or nothing.
std::optional<QString> writeViewSettings(const QString& path, const ViewSettings& settings);

} // namespace velodna
