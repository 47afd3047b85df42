/*
 * Stores the voice settings in an INI file of one group and keeps the numbers within their limits
 * both when reading and when writing. defaultVoiceSettingsPath chooses the file's place, while
 * loading and saving take whatever path they are given. A missing file or key yields the default
 * value, so loading has no failure to report.
 */
#include "sound/VoiceSettings.h"

#include "common/AppInfo.h"
#include "common/AtomicFile.h"
#include "common/IniText.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QSettings>
#include <QStandardPaths>
#include <algorithm>
#include <cmath>

namespace velodna {

namespace {
// The finite test must come first: std::clamp hands NaN back unchanged, as it compares neither
// below nor above a limit. An infinity also takes the fallback, not the nearer limit.
double clampOr(double v, double lo, double hi, double fallback)
{
    if (!std::isfinite(v))
        return fallback;
    return std::clamp(v, lo, hi);
}

const QString kGroup = QStringLiteral("Voice");
} // namespace

VoiceSettings VoiceSettings::clamped() const
{
    const VoiceSettings d;
    VoiceSettings s = *this;
    s.speed = clampOr(speed, kMinSpeed, kMaxSpeed, d.speed);
    s.pitch = clampOr(pitch, kMinPitch, kMaxPitch, d.pitch);
    s.volumeDb = clampOr(volumeDb, kMinVolumeDb, kMaxVolumeDb, d.volumeDb);
    return s;
}

QString defaultVoiceSettingsPath()
{
    const QString name = exeBaseName() + QStringLiteral("voice.ini");
    const QString folder = exeFolder();
    // An installed copy keeps it with the user's other settings.
    if (!folder.isEmpty() && installedDataFolder().isEmpty()) {
        const QFileInfo beside(QDir(folder).filePath(name));
        const bool writable = beside.exists() ? beside.isWritable() : QFileInfo(folder).isWritable();
        if (writable)
            return beside.filePath();
    }
    // Reached for an installed copy, when exeFolder() is empty, or when the place beside the
    // program is not writable.
    return QDir(userConfigFolder()).filePath(name);
}

VoiceSettings loadVoiceSettings(const QString& path)
{
    VoiceSettings s;
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return s;
    QSettings ini(path, QSettings::IniFormat);
    ini.beginGroup(kGroup);
    s.voicePath = ini.value(QStringLiteral("voice"), s.voicePath).toString();
    // Text that is no number reads as 0, which clamped() then brings into range.
    s.speed = ini.value(QStringLiteral("speed"), s.speed).toDouble();
    s.pitch = ini.value(QStringLiteral("pitch"), s.pitch).toDouble();
    s.volumeDb = ini.value(QStringLiteral("volume_db"), s.volumeDb).toDouble();
    ini.endGroup();
    return s.clamped();
}

bool saveVoiceSettings(const QString& path, const VoiceSettings& settings)
{
    if (path.isEmpty())
        return false;
    QDir().mkpath(QFileInfo(path).absolutePath());
    const VoiceSettings s = settings.clamped();
    // The file holds our four keys only, so it is written whole, the same
    // way as every other file of the program: a full disk keeps the old one.
    const auto number = [](double v) { return QByteArray::number(v, 'g', QLocale::FloatingPointShortest); };
    QByteArray text = "[" + kGroup.toUtf8() + "]\n";
    text += "voice=" + iniQuoted(s.voicePath) + '\n';
    // Numbers take the shortest form that reads back as the same double, so 0.1 is written as 0.1.
    text += "speed=" + number(s.speed) + '\n';
    text += "pitch=" + number(s.pitch) + '\n';
    text += "volume_db=" + number(s.volumeDb) + '\n';
    return !writeFileAtomically(path, text);
}

} // namespace velodna
