#pragma once
// Conversion of decoded audio in any sample format, channel count and rate
// to the output format of the decoders (sound/SoundDecoders.h), refusing to
// grow beyond the longest sound we accept.
#include "sound/SoundDecoders.h"

#include <QtGlobal>
#include <SDL.h>
#include <vector>

namespace velodna::sounddecode {

class ToDeviceFormat {
  public:
    ToDeviceFormat(SDL_AudioFormat format, int channels, int rate, const OutputFormat& out);
    ~ToDeviceFormat();
    ToDeviceFormat(const ToDeviceFormat&) = delete;
    ToDeviceFormat& operator=(const ToDeviceFormat&) = delete;

    // False for a format the conversion does not take.
    bool valid() const { return stream_ != nullptr; }

    // Decoders may hand over part of a sample frame; the stream takes whole
    // frames only, so the rest waits for the next call.
    bool put(const void* data, qint64 bytes);
    // The whole converted sound, cut to the length of what was put.
    bool finish(std::vector<Uint8>& out);

  private:
    bool putWhole(const Uint8* p, qint64 bytes);

    qint64 frameBytes_;
    qint64 rate_;
    SDL_AudioFormat format_;
    const OutputFormat& out_;
    qint64 inFrames_ = 0;
    std::vector<Uint8> carry_;
    SDL_AudioStream* stream_ = nullptr;
};

} // namespace velodna::sounddecode
