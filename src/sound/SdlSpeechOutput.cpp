#include "sound/SdlSpeechOutput.h"

#include "sound/SdlMediaBackend.h"

namespace velodna {

SdlSpeechOutput::SdlSpeechOutput() = default;
SdlSpeechOutput::~SdlSpeechOutput() = default;

SdlSpeechChannel& SdlSpeechOutput::channel()
{
    if (!channel_)
        channel_ = std::make_unique<SdlSpeechChannel>();
    return *channel_;
}

void SdlSpeechOutput::playWav(const QByteArray& wavBytes)
{
    channel().playWav(wavBytes);
}

void SdlSpeechOutput::stop()
{
    if (channel_)
        channel_->stop();
}

bool SdlSpeechOutput::playing() const
{
    return channel_ && channel_->isPlaying();
}

} // namespace velodna
