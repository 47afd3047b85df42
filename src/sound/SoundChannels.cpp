#include "sound/SoundChannels.h"

#include "common/AppInfo.h"
#include "common/Clock.h"

#include <QFileInfo>

#include <algorithm>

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
    const quint64 play = ++plays_[alias];
    backend_.close(alias);
    const std::optional<MediaKind> kind = mediaKindOfPath(path);
    if (!kind)
        return;
    if (backend_.open(alias, path, *kind) != 0)
        return;
    if (synchronous != 0) {
        backend_.play(alias, true);
        // The caller's next step comes after the sound, while the windows
        // go on painting; input waits in the queue, as it would for a
        // blocked thread.
        waitForEnd(alias, play);
        theClock().waitExcludingInput(pauseMs);
    } else {
        backend_.stop(alias);
        backend_.play(alias, false);
        theClock().sleepMs(0);
    }
}

void SoundChannels::waitForEnd(const QString& alias, quint64 play)
{
    // Even a device that never lets go of a sound releases the caller.
    constexpr qint64 kLongestWaitMs = 310000;
    // The windows are looked after at least this often.
    constexpr int kSliceMs = 20;
    Clock& c = theClock();
    const qint64 giveUpAt = c.nowMs() + kLongestWaitMs;
    for (;;) {
        // Something that ran meanwhile played on the channel again or
        // closed it: this sound is over.
        if (plays_.value(alias) != play)
            return;
        const int left = backend_.remainingMs(alias);
        if (left <= 0 || c.nowMs() >= giveUpAt)
            return;
        c.waitExcludingInput(std::min(left, kSliceMs));
    }
}

void SoundChannels::CloseAllChannels()
{
    for (const char* channel : {"S1", "S2", "S3", "S4"}) {
        const QString alias = aliasOf(QString::fromLatin1(channel));
        ++plays_[alias];
        backend_.close(alias);
    }
}

} // namespace velodna
