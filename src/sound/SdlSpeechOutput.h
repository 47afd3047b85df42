#pragma once
// Speech on a mixer channel of the audio device reserved for it, apart from
// S1..S4 (sound/SdlAudioDevice.h).
#include "sound/SpeechOutput.h"

#include <QByteArray>
#include <QString>
#include <memory>

namespace velodna {

struct MixerSound;

// One reserved mixer channel that plays WAV data, one sound at a time: the
// speech of the announcement tape goes here.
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
    std::shared_ptr<MixerSound> sound_;
};

class SdlSpeechOutput final : public SpeechOutput {
  public:
    SdlSpeechOutput();
    ~SdlSpeechOutput() override;
    void playWav(const QByteArray& wavBytes) override;
    void stop() override;
    bool playing() const override;

  private:
    // Opened on first use, so an engine that is never asked to speak never
    // touches the audio device.
    SdlSpeechChannel& channel();
    std::unique_ptr<SdlSpeechChannel> channel_;
};

} // namespace velodna
