/*
 * Turns decoded audio into 16-bit output by feeding an SDL audio stream. put() joins split frames
 * and passes whole ones to putWhole(), which counts them; finish() uses that count to work out the
 * length of the result. Check valid() first, then call put() as often as needed and finish() once.
 */
#include "sound/FormatConversion.h"

#include <algorithm>

namespace velodna::sounddecode {

namespace {

// Two bytes per sample: 44100 Hz stereo for 60 s gives 10584000. Widening the rate first keeps the
// product in 64 bits.
qint64 maxOutputBytes(const OutputFormat& f)
{
    return qint64(f.rate) * f.channels * 2 * f.maxSeconds;
}

} // namespace

ToDeviceFormat::ToDeviceFormat(SDL_AudioFormat format, int channels, int rate, const OutputFormat& out)
    : frameBytes_(SDL_AUDIO_BITSIZE(format) / 8 * channels), rate_(rate), format_(format), out_(out)
{
    // The limits also let the channel count fit Uint8 and keep rate_ a non-zero divisor in
    // finish().
    if (channels >= 1 && channels <= 8 && rate >= 1000 && rate <= 384000 && frameBytes_ > 0)
        stream_ =
            SDL_NewAudioStream(format, Uint8(channels), rate, AUDIO_S16SYS, Uint8(out.channels), out.rate);
}

ToDeviceFormat::~ToDeviceFormat()
{
    if (stream_)
        SDL_FreeAudioStream(stream_);
}

bool ToDeviceFormat::put(const void* data, qint64 bytes)
{
    const auto* p = static_cast<const Uint8*>(data);
    if (!carry_.empty()) {
        // With 4-byte frames, 3 bytes carried and 10 arriving, 1 completes the frame, 8 go on
        // whole and 1 is carried.
        const qint64 fill = std::min<qint64>(bytes, frameBytes_ - qint64(carry_.size()));
        carry_.insert(carry_.end(), p, p + fill);
        p += fill;
        bytes -= fill;
        if (qint64(carry_.size()) < frameBytes_)
            return true;
        if (!putWhole(carry_.data(), frameBytes_))
            return false;
        carry_.clear();
    }
    const qint64 whole = bytes - bytes % frameBytes_;
    if (!putWhole(p, whole))
        return false;
    carry_.assign(p + whole, p + bytes);
    return true;
}

bool ToDeviceFormat::finish(std::vector<Uint8>& out)
{
    // When it resamples, SDL's stream holds back its last 1024 output
    // frames for input still to come, and its flush drops them: a sound
    // lost its last 23 ms, a short one most of itself. Silence after the
    // sound pushes them out, and the result is cut to the sound's own
    // length.
    const qint64 outRate = out_.rate;
    const qint64 outFrameBytes = qint64(out_.channels) * 2;
    // Rounded to the nearest frame: 1000 frames at 22050 Hz become 2000 at 44100 Hz.
    const qint64 wanted = (inFrames_ * outRate + rate_ / 2) / rate_;
    if (wanted <= 0 || wanted * outFrameBytes > maxOutputBytes(out_))
        return false;
    // Input worth 2048 output frames, rounded up, plus 16: 1040 frames for 22050 to 44100 Hz.
    const qint64 padFrames = (2048 * qint64(rate_) + outRate - 1) / outRate + 16;
    // Unsigned 8-bit samples rest at 0x80, so zeros would be a loud offset there.
    const std::vector<Uint8> silence(size_t(padFrames * frameBytes_), format_ == AUDIO_U8 ? 0x80 : 0);
    if (SDL_AudioStreamPut(stream_, silence.data(), int(silence.size())) != 0)
        return false;
    if (SDL_AudioStreamFlush(stream_) != 0)
        return false;
    const int available = SDL_AudioStreamAvailable(stream_);
    if (available <= 0)
        return false;
    out.resize(size_t(std::min<qint64>(available, wanted * outFrameBytes)));
    const int got = SDL_AudioStreamGet(stream_, out.data(), int(out.size()));
    if (got <= 0)
        return false;
    out.resize(size_t(got));
    return true;
}

bool ToDeviceFormat::putWhole(const Uint8* p, qint64 bytes)
{
    // Small pieces keep the length within int and let the size limit stop an overlong sound early.
    const qint64 piece = frameBytes_ * 4096;
    while (bytes > 0) {
        const int n = int(std::min(bytes, piece));
        if (SDL_AudioStreamPut(stream_, p, n) != 0)
            return false;
        if (SDL_AudioStreamAvailable(stream_) > maxOutputBytes(out_))
            return false;
        inFrames_ += n / frameBytes_;
        p += n;
        bytes -= n;
    }
    return true;
}

} // namespace velodna::sounddecode
