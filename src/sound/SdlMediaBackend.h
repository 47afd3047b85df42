#pragma once
// The media layer on the shared SDL2 audio device (sound/SdlAudioDevice.h).
// Each alias is one decoded sound on a mixer channel of its own ("...S1"..
// "...S4" on channels 0..3), so sounds on different aliases overlap. Files
// are decoded whole into the device format (sound/SoundDecoders.h) by the
// preparer (sound/SoundPreparer.h), ahead of time (see prepare()) or when
// opened: an open never waits for a decode, and a play asked for before its
// sound is ready starts when it is.
#include "sound/MediaBackend.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>

namespace velodna {

struct MixerSound;
class SoundPreparer;

class SdlMediaBackend final : public MediaBackend {
  public:
    SdlMediaBackend();
    ~SdlMediaBackend() override;
    SdlMediaBackend(const SdlMediaBackend&) = delete;
    SdlMediaBackend& operator=(const SdlMediaBackend&) = delete;

    // Refuses at once what is plainly no sound of its kind; the decode runs
    // on the preparer's thread.
    int open(const QString& alias, const QString& path, MediaKind kind) override;
    void play(const QString& alias, bool wait) override;
    int remainingMs(const QString& alias) const override;
    void stop(const QString& alias) override;
    void close(const QString& alias) override;
    // Whether the alias's sound is playing now.
    bool playing(const QString& alias) const;
    // Blocks until the sound the alias opened has been decoded (or refused);
    // 0 or the open's error code. For callers that are not the window.
    int waitOpened(const QString& alias, int timeoutMs = 10000);

    // Decodes these sound files in the background (those of a kind we play;
    // others are ignored), so that an open of one of them takes the decoded
    // sound at once. Each call replaces the set. An open of a file changed
    // since, or not yet decoded, has it decoded before the others.
    void prepare(const QStringList& paths) override;
    // Whether the decoded sound of path is ready.
    bool prepared(const QString& path) const override;

    // The mixer channel an alias plays on (allocating one for an alias that
    // is not a channel "S1".."S4").
    int channelOf(const QString& alias);

  private:
    QHash<QString, int> channels_;
    QHash<QString, std::shared_ptr<MixerSound>> sounds_;
    std::unique_ptr<SoundPreparer> preparer_;
};

} // namespace velodna
