/*
 * Holds each sound as a span of absolute sample frames and sums the spans that overlap each
 * rendered chunk. Placing a sound first cuts its channel, while rendering advances the shared
 * position and drops the sounds that have run out.
 */
#include "video/AudioMix.h"

#include <algorithm>

namespace velodna {

void AudioMix::cut(const QString& channel, qint64 at)
{
    at = std::max(at, position_);
    // A sound that has not begun by the cut ends up empty rather than negative: with start 500,
    // end 900 and a cut at 300, end becomes 500.
    for (Voice& v : voices_)
        if (v.channel == channel)
            v.end = std::max(v.start, std::min(v.end, at));
}

void AudioMix::place(const QString& channel, qint64 at, AudioClip clip)
{
    cut(channel, at);
    const qint64 length = lengthOf(clip);
    if (length == 0)
        return;
    at = std::max(at, position_);
    voices_.push_back({channel, at, at + length, std::move(clip)});
}

void AudioMix::render(float* out, qint64 frames)
{
    std::fill(out, out + frames * kChannels, 0.0f);
    const qint64 from = position_;
    const qint64 to = position_ + frames;
    for (const Voice& v : voices_) {
        const qint64 begin = std::max(from, v.start);
        const qint64 end = std::min(to, v.end);
        if (begin >= end)
            continue;
        // For a voice from 100 and a chunk from 480, reading starts 380 frames into the clip and
        // writing at the chunk's first sample.
        const float* src = v.clip->data() + (begin - v.start) * kChannels;
        float* dst = out + (begin - from) * kChannels;
        for (qint64 i = 0, n = (end - begin) * kChannels; i < n; ++i)
            dst[i] += src[i];
    }
    for (qint64 i = 0, n = frames * kChannels; i < n; ++i)
        out[i] = std::clamp(out[i], -1.0f, 1.0f);
    position_ = to;
    std::erase_if(voices_, [to](const Voice& v) { return v.end <= to; });
}

qint64 AudioMix::endOfSounds() const
{
    qint64 end = position_;
    for (const Voice& v : voices_)
        end = std::max(end, v.end);
    return end;
}

} // namespace velodna
