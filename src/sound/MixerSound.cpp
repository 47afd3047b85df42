#include "sound/MixerSound.h"

#include "common/FailureCode.h"
#include "sound/SdlAudioDevice.h"

#include <QThread>

#include <algorithm>
#include <chrono>

namespace velodna {

MixerSound::~MixerSound()
{
    // The mixer reads the samples in place, so it lets go of them first.
    if (playId)
        sdlaudio::haltVoice(channel, playId);
}

void MixerSound::startLocked()
{
    wantPlay = false;
    ended = false;
    endSeenMs = -1;
    playId = sdlaudio::startVoice(channel, *pcm);
    started.start();
}

void MixerSound::deliver(std::shared_ptr<const std::vector<unsigned char>> samples, int failed)
{
    const std::lock_guard lock(mutex);
    if (state != State::Decoding)
        return;
    if (samples && !samples->empty()) {
        pcm = std::move(samples);
        const qint64 frameBytes = qint64(sdlaudio::outputChannels()) * 2;
        durationMs = qint64(pcm->size()) * 1000 / (frameBytes * sdlaudio::outputRate());
        state = State::Ready;
        if (wantPlay && !closed)
            startLocked();
    } else {
        state = State::Failed;
        failure = failed ? failed : kDeviceIoError;
        wantPlay = false;
    }
    settled.notify_all();
}

void MixerSound::play()
{
    const std::lock_guard lock(mutex);
    if (state == State::Ready)
        startLocked();
    else if (state == State::Decoding)
        wantPlay = true;
}

bool MixerSound::playing() const
{
    const std::lock_guard lock(mutex);
    return playId && sdlaudio::voicePlaying(channel, playId);
}

void MixerSound::halt()
{
    const std::lock_guard lock(mutex);
    wantPlay = false;
    ended = true;
    if (playId)
        sdlaudio::haltVoice(channel, playId);
}

int MixerSound::remainingMs() const
{
    // Checked this often while a decode is under way or the mixer still
    // plays a sound whose end it has not reached when expected.
    constexpr int kPollMs = 10;
    // A stalled device must not hold the program for ever.
    constexpr qint64 kStallMarginMs = 2000;
    const std::lock_guard lock(mutex);
    if (closed || ended)
        return 0;
    if (state == State::Decoding)
        return wantPlay ? kPollMs : 0;
    if (state == State::Failed || playId == 0)
        return 0;
    const qint64 elapsed = started.elapsed();
    const qint64 bufferMs = sdlaudio::bufferMs();
    if (sdlaudio::voicePlaying(channel, playId)) {
        if (elapsed >= durationMs + kStallMarginMs)
            return 0;
        return int(std::clamp<qint64>(durationMs + bufferMs - elapsed, 1, kPollMs));
    }
    // The mixer lets go of a sound when its last samples enter the device
    // buffer; they are heard one buffer later. A device that takes its
    // buffers faster than it plays them (SDL's silent driver sleeps whole
    // milliseconds per buffer) still holds the caller for the sound's length.
    if (endSeenMs < 0)
        endSeenMs = elapsed;
    const qint64 until = std::max(durationMs, endSeenMs + bufferMs);
    return int(std::max<qint64>(0, until - elapsed));
}

int MixerSound::waitSettled(int timeoutMs)
{
    std::unique_lock lock(mutex);
    if (!settled.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                          [&] { return state != State::Decoding; }))
        return kDeviceIoError;
    return state == State::Ready ? 0 : failure;
}

void MixerSound::waitForEnd(qint64 timeoutMs) const
{
    QElapsedTimer timer;
    timer.start();
    while (playing() && timer.elapsed() < timeoutMs)
        QThread::msleep(2);
    if (!playing())
        QThread::msleep(static_cast<unsigned long>(sdlaudio::bufferMs()));
}

} // namespace velodna
