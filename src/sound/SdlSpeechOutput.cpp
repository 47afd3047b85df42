/*
 * Decodes WAV data on the caller's thread and plays it on one reserved mixer channel, one sound at
 * a time. SdlSpeechOutput creates that channel at the first playWav() and keeps it; stopping or
 * asking before then touches no device.
 */
#include "sound/SdlSpeechOutput.h"

#include "sound/MixerSound.h"
#include "sound/SdlAudioDevice.h"
#include "sound/SoundDecoders.h"

#include <QFile>
#include <QFileInfo>

#include <vector>

namespace velodna {

// Reserving opens the device if need be; a result of -1 makes each later playWav() return false.
SdlSpeechChannel::SdlSpeechChannel() : channel_(sdlaudio::reserveChannel()) {}

SdlSpeechChannel::~SdlSpeechChannel()
{
    stop();
}

bool SdlSpeechChannel::playWav(const QByteArray& wavBytes)
{
    // The old sound goes before the new data is checked, so bad data leaves silence.
    stop();
    sound_.reset();
    if (channel_ < 0 || wavBytes.isEmpty() || wavBytes.size() > sdlaudio::kMaxFileBytes)
        return false;
    auto pcm = std::make_shared<std::vector<unsigned char>>();
    if (!sounddecode::decodeWave(wavBytes, *pcm, sdlaudio::deviceFormat()) || pcm->empty())
        return false;
    sound_ = std::make_shared<MixerSound>(channel_);
    {
        const std::lock_guard lock(sound_->mutex);
        // The wish to play is set before the samples are delivered, so that the delivery itself
        // starts the sound.
        sound_->wantPlay = true;
    }
    sound_->deliver(std::move(pcm), 0);
    const std::lock_guard lock(sound_->mutex);
    // A play id of 0 means the mixer started nothing.
    return sound_->playId != 0;
}

bool SdlSpeechChannel::playWavFile(const QString& path)
{
    QFile file(path);
    // A file refused here leaves the current sound playing, unlike bad data passed to playWav().
    if (!QFileInfo(path).isFile() || file.size() > sdlaudio::kMaxFileBytes || !file.open(QIODevice::ReadOnly))
        return false;
    return playWav(file.readAll());
}

void SdlSpeechChannel::stop()
{
    if (sound_)
        sound_->halt();
}

bool SdlSpeechChannel::isPlaying() const
{
    return sound_ && sound_->playing();
}

bool SdlSpeechChannel::waitUntilDone(int timeoutMs) const
{
    if (!sound_)
        return true;
    sound_->waitForEnd(timeoutMs);
    return !sound_->playing();
}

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
