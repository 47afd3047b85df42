#include "sound/SoundChannels.h"

#include "common/AppInfo.h"
#include "common/Clock.h"

#include <QFileInfo>

namespace velodna {

std::optional<MediaKind> mediaKindOfPath(const QString& path)
{
    const QString tail = path.right(3).trimmed().toUpper();
    if (tail == QLatin1String("WAV"))
        return MediaKind::Wave;
    if (tail == QLatin1String("MP3"))
        return MediaKind::Mpeg;
    if (tail == QLatin1String("MID"))
        return MediaKind::Sequencer;
    return std::nullopt;
}

SoundChannels::SoundChannels(MediaBackend& backend, Clock* clock) : backend_(backend), clock_(clock) {}

QString SoundChannels::aliasOf(const QString& channel)
{
    return exeBaseName() + channel;
}

Clock& SoundChannels::theClock() const
{
    return clock_ ? *clock_ : clock();
}

void SoundChannels::PlayOnChannel(const QString& path, const QString& channel, qint16 synchronous,
                                  qint16 pauseMs)
{
    // A missing file must not even close the channel: its current sound goes on.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return;
    const QString alias = aliasOf(channel);
    backend_.close(alias);
    const std::optional<MediaKind> kind = mediaKindOfPath(path);
    if (!kind)
        return;
    if (backend_.open(alias, path, *kind) != 0)
        return;
    if (synchronous != 0) {
        backend_.play(alias, true);
        theClock().sleepMs(pauseMs);
    } else {
        backend_.stop(alias);
        backend_.play(alias, false);
        theClock().sleepMs(0);
    }
}

void SoundChannels::CloseAllChannels()
{
    for (const char* channel : {"S1", "S2", "S3", "S4"})
        backend_.close(aliasOf(QString::fromLatin1(channel)));
}

} // namespace velodna
