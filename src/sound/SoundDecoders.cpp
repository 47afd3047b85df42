#include "sound/SoundDecoders.h"

#include "sound/FormatConversion.h"
#include "sound/MidiRenderer.h"

#include <SDL.h>
#include <mpg123.h>

#include <memory>

namespace velodna::sounddecode {

namespace {

// SDL allocates a chunk's whole declared length before it reads it, so a
// header that claims gigabytes would be believed. A chunk that claims more
// than the file still holds is cut to what it holds, which is how SDL
// plays a file cut short anyway.
QByteArray withChunksInBounds(const QByteArray& file)
{
    // SDL also takes a file whose RIFF header is missing.
    const qint64 firstChunk = file.startsWith("WAVE") ? 4 : 12;
    QByteArray fixed = file;
    qint64 pos = firstChunk;
    while (file.size() - pos >= 8) {
        const auto* u = reinterpret_cast<const unsigned char*>(file.constData() + pos + 4);
        const qint64 length = qint64(u[0]) | qint64(u[1]) << 8 | qint64(u[2]) << 16 | qint64(u[3]) << 24;
        const qint64 holds = file.size() - pos - 8;
        if (length > holds) {
            for (int i = 0; i < 4; ++i)
                fixed[pos + 4 + i] = char((holds >> (8 * i)) & 0xFF);
            break;
        }
        // Chunks are padded to an even length.
        pos += 8 + length + (length & 1);
    }
    return fixed;
}

} // namespace

bool decodeWave(const QByteArray& original, std::vector<Uint8>& out, const OutputFormat& format)
{
    const QByteArray file = withChunksInBounds(original);
    SDL_RWops* rw = SDL_RWFromConstMem(file.constData(), int(file.size()));
    if (!rw)
        return false;
    SDL_AudioSpec wave{};
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    if (!SDL_LoadWAV_RW(rw, 1, &wave, &buffer, &length))
        return false;
    ToDeviceFormat convert(wave.format, wave.channels, wave.freq, format);
    const bool ok = convert.valid() && convert.put(buffer, length) && convert.finish(out);
    SDL_FreeWAV(buffer);
    return ok;
}

bool decodeMpeg(const QByteArray& file, std::vector<Uint8>& out, const OutputFormat& format)
{
    mpg123_handle* mh = mpg123_new(nullptr, nullptr);
    if (!mh)
        return false;
    mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    // Sixteen-bit output keeps the conversion to the device simple.
    mpg123_format_none(mh);
    const long* rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (size_t i = 0; i < rateCount; ++i)
        mpg123_format(mh, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);

    bool ok = false;
    std::unique_ptr<ToDeviceFormat> convert;
    if (mpg123_open_feed(mh) == MPG123_OK &&
        mpg123_feed(mh, reinterpret_cast<const unsigned char*>(file.constData()), size_t(file.size())) ==
            MPG123_OK) {
        std::vector<unsigned char> buffer(32 * 1024);
        for (;;) {
            size_t done = 0;
            const int rc = mpg123_read(mh, buffer.data(), buffer.size(), &done);
            if (rc == MPG123_NEW_FORMAT) {
                long rate = 0;
                int channels = 0;
                int encoding = 0;
                mpg123_getformat(mh, &rate, &channels, &encoding);
                // A stream that changes format midway is not one sound we can play.
                if (convert)
                    break;
                convert = std::make_unique<ToDeviceFormat>(AUDIO_S16SYS, channels, int(rate), format);
                if (!convert->valid())
                    break;
                continue;
            }
            if (done > 0 && (!convert || !convert->put(buffer.data(), qint64(done))))
                break;
            if (rc == MPG123_OK)
                continue;
            // Everything was fed at once, so wanting more means the end.
            if ((rc == MPG123_NEED_MORE || rc == MPG123_DONE) && convert)
                ok = convert->finish(out);
            break;
        }
    }
    mpg123_delete(mh);
    return ok;
}

bool decode(const QByteArray& file, MediaKind kind, std::vector<Uint8>& out, const OutputFormat& format,
            const std::atomic<bool>* cancel)
{
    out.clear();
    bool ok = false;
    switch (kind) {
    case MediaKind::Wave:
        ok = decodeWave(file, out, format);
        break;
    case MediaKind::Mpeg:
        ok = decodeMpeg(file, out, format);
        break;
    case MediaKind::Sequencer:
        ok = renderMidi(file, out, format, cancel);
        break;
    }
    if (!ok)
        out.clear();
    return ok && !out.empty();
}

} // namespace velodna::sounddecode
