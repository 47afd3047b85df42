#pragma once
// Speech on the mixer channel the SDL media layer reserves for it.
#include "sound/SpeechOutput.h"

#include <memory>

namespace velodna {

class SdlSpeechChannel;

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
