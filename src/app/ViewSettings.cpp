#include "app/ViewSettings.h"

#include "common/AtomicFile.h"
#include "common/IniText.h"
#include "options/ui/mdlIniIo.h"

#include <QDir>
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
    // Both keys are ours and the file holds nothing else, so it is written
    // whole, the same way as every other file of the program.
    QByteArray text = "[panel]\nfullScreen=";
    text += settings.fullScreen ? "true" : "false";
    text += '\n';
    if (!settings.screenName.isEmpty())
        text += "screen=" + iniQuoted(settings.screenName) + '\n';
    // It is written before the settings file, so on a first run it may be
    // the first file in the user's configuration folder.
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (const std::optional<FileError> e = writeFileAtomically(path, text))
        return e->text();
    return std::nullopt;
}

} // namespace velodna
