#pragma once
// The media layer on SDL2 with a small mixer of our own. Each alias is one
// decoded sound on a mixer channel of its own ("...S1".."...S4" on channels
// 0..3), so sounds on different aliases overlap. Files are decoded whole into
// the device format (sound/SoundDecoders.h) on a thread of the layer's own,
// ahead of time (see prepare()) or when opened: an open never waits for a
// decode, and a play asked for before its sound is ready starts when it is.
// The audio device opens on first use and stays open; while nothing plays
// its thread sleeps. Where there is no audio device the program carries on
// silently on SDL's dummy driver.
#include "sound/MediaBackend.h"

#include <QByteArray>
#include <QHash>
#include <QStringList>
#include <QtGlobal>
#include <memory>
#include <vector>

namespace velodna {

namespace sdlaudio {
// Opens the shared audio device (44.1 kHz, 256-frame buffer) once per
// process; false only when not even the silent driver could be opened.
bool ensureOpen();
// A mixer channel that no alias uses, for speech or other players; -1 when
// no device could be opened. Channels are never handed out twice.
int reserveChannel();
// The device's output format after ensureOpen().
int outputRate();
int outputChannels();
// True once nothing has played for a few periods (about 0.1 s) and the
// audio thread sleeps; false again from the next play on.
bool idle();
// Called on the audio thread with every buffer mixed for the device (S16
// samples in the device's channel order); null to stop.
using MixObserver = void (*)(void* data, const unsigned char* stream, int len);
void setMixObserver(MixObserver observer, void* data);
// Decodes a whole file into the device format (S16, outputRate(),
// outputChannels()) on the caller's thread, as an open has it done; 0 or
// the error code.
int decode(const QString& path, MediaKind kind, std::vector<unsigned char>& pcm);
// The longest sound a file may decode to; longer ones are refused rather
// than held in memory.
inline constexpr int kMaxSoundSeconds = 300;
// 5.8 ms at 44.1 kHz: a key pressed while another sound plays waits at most
// one period for the mixer, and a real device plays one buffer more.
inline constexpr int kBufferFrames = 256;
// Files beyond this size are refused before they are read.
inline constexpr qint64 kMaxFileBytes = 64LL * 1024 * 1024;
} // namespace sdlaudio

class SdlMediaBackend final : public MediaBackend {
  public:
    SdlMediaBackend();
    ~SdlMediaBackend() override;
    SdlMediaBackend(const SdlMediaBackend&) = delete;
    SdlMediaBackend& operator=(const SdlMediaBackend&) = delete;

    // Refuses at once what is plainly no sound of its kind; the decode runs
    // on the layer's thread.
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

    struct Device;

  private:
    class Preparer;
    QHash<QString, int> channels_;
    QHash<QString, std::shared_ptr<Device>> devices_;
    std::unique_ptr<Preparer> preparer_;
};

// One reserved mixer channel that plays WAV data, one sound at a time: the
// speech of the announcement tape goes here, apart from S1..S4.
class SdlSpeechChannel {
  public:
    SdlSpeechChannel();
    ~SdlSpeechChannel();
    SdlSpeechChannel(const SdlSpeechChannel&) = delete;
    SdlSpeechChannel& operator=(const SdlSpeechChannel&) = delete;

    // Starts playing a whole WAV file image at once, cutting off what played
    // before; false (and silence) for data that is not a playable WAV.
    bool playWav(const QByteArray& wavBytes);
    bool playWavFile(const QString& path);
    void stop();
    bool isPlaying() const;
    // Blocks until the sound has ended; false when timeoutMs ran out first.
    bool waitUntilDone(int timeoutMs) const;
    int channel() const { return channel_; }

  private:
    int channel_ = -1;
    std::shared_ptr<SdlMediaBackend::Device> device_;
};

} // namespace velodna
