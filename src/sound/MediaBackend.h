#pragma once
// The media layer under the sound channels: files are opened as devices
// named by an alias, then played, stopped and closed by that alias.
#include <QString>
#include <QStringList>

namespace velodna {

enum class MediaKind { Wave, Mpeg, Sequencer };

// The device type word of the classic command-string form of an open.
inline const char* mediaDeviceType(MediaKind kind)
{
    switch (kind) {
    case MediaKind::Wave:
        return "waveaudio";
    case MediaKind::Mpeg:
        return "mpegvideo";
    case MediaKind::Sequencer:
        return "sequencer";
    }
    return "waveaudio";
}

class MediaBackend {
  public:
    virtual ~MediaBackend() = default;
    // Opens path under alias and returns 0, or a failure code; on failure the
    // alias is left closed.
    virtual int open(const QString& alias, const QString& path, MediaKind kind) = 0;
    // Plays the alias's sound from its start, and returns at once. With
    // wait the caller holds off until the sound has been heard to its end,
    // asking remainingMs() how long, and keeps its windows alive meanwhile.
    virtual void play(const QString& alias, bool wait) = 0;
    // How many milliseconds more the sound of the last play of alias needs
    // to be heard to its end (a sound still being decoded counts as a short
    // while); 0 once it has ended, was stopped or closed, or will not play.
    virtual int remainingMs(const QString& alias) const
    {
        (void)alias;
        return 0;
    }
    virtual void stop(const QString& alias) = 0;
    // Closing an alias that is not open is harmless.
    virtual void close(const QString& alias) = 0;
    // Makes these files ready ahead of their first open, where the layer
    // can (see SdlMediaBackend); each call replaces the set.
    virtual void prepare(const QStringList& paths) { (void)paths; }
    // Whether path has been made ready by prepare().
    virtual bool prepared(const QString& path) const
    {
        (void)path;
        return false;
    }
};

} // namespace velodna
