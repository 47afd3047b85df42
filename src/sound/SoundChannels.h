#pragma once
// The four named sound channels "S1".."S4" over a media back end. A channel
// holds one open file: a new play on it cuts off its previous sound, plays on
// different channels overlap. Nothing is ever reported: a sound that cannot
// be played is skipped. A synchronous play returns once its sound has been
// heard, and waits for it through the clock's waitExcludingInput(): the
// windows keep painting and answering while input stays queued.
#include "sound/MediaBackend.h"
#include "sound/SoundPlayer.h"

#include <QHash>

#include <optional>

namespace velodna {

class Clock;

// The kind of a sound file from the last three characters of its path,
// trimmed and upper-cased; none for anything but WAV, MP3 and MID.
std::optional<MediaKind> mediaKindOfPath(const QString& path);

class SoundChannels final : public SoundPlayer {
  public:
    // clock null: the process-wide clock at the time of each play.
    explicit SoundChannels(MediaBackend& backend, Clock* clock = nullptr);

    void PlayOnChannel(const QString& path, const QString& channel, qint16 synchronous,
                       qint16 pauseMs) override;
    void CloseAllChannels() override;

    // The device alias of a channel: the executable's base name and the
    // channel name, with no separator.
    static QString aliasOf(const QString& channel);

  private:
    Clock& theClock() const;
    void waitForEnd(const QString& alias, quint64 play);

    MediaBackend& backend_;
    Clock* clock_;
    // Plays and closes per alias, so a wait knows when its sound was
    // replaced by something that ran during it.
    QHash<QString, quint64> plays_;
};

} // namespace velodna
