#include "app/ViewSettings.h"

#include "options/ui/mdlIniIo.h"

#include <QFileInfo>
#include <QSettings>

namespace velodna {

namespace {

const QString kFullScreenKey = QStringLiteral("panel/fullScreen");
const QString kScreenKey = QStringLiteral("panel/screen");

QString besideSettingsFile(const QString& settingsFile, const IniEnvironment& env)
{
    return QFileInfo(settingsFile).absolutePath() + QLatin1Char('/') + env.baseName + QStringLiteral(".ini");
}

} // namespace

QString viewSettingsReadPath(const IniEnvironment& env)
{
    return besideSettingsFile(settingsReadPath(env), env);
}

QString viewSettingsWritePath(const IniEnvironment& env)
{
    return besideSettingsFile(settingsWritePath(env), env);
}

ViewSettings readViewSettings(const QString& path)
{
    ViewSettings s;
    if (!QFileInfo(path).isFile())
        return s;
    QSettings ini(path, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError)
        return s;
    s.fullScreen = ini.value(kFullScreenKey, false).toBool();
    s.screenName = ini.value(kScreenKey).toString();
    return s;
}

std::optional<QString> writeViewSettings(const QString& path, const ViewSettings& settings)
{
    // QSettings writes the INI file through a temporary file of its own, so
    // a failed write keeps the previous one.
    QSettings ini(path, QSettings::IniFormat);
    ini.setValue(kFullScreenKey, settings.fullScreen);
    if (settings.screenName.isEmpty())
        ini.remove(kScreenKey);
    else
        ini.setValue(kScreenKey, settings.screenName);
    ini.sync();
    if (ini.status() != QSettings::NoError)
        return QStringLiteral("%1 could not be written").arg(path);
    return std::nullopt;
}

} // namespace velodna
