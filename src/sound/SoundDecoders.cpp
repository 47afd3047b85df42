#include "sound/SoundDecoders.h"

#include <QFile>
#include <QFileInfo>

#include <SDL.h>
#include <fluidsynth.h>
#include <mpg123.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>

namespace velodna::sounddecode {

namespace {

qint64 maxOutputBytes(const OutputFormat& f)
{
    return qint64(f.rate) * f.channels * 2 * f.maxSeconds;
}

// Converts decoded audio in any format to the device format, refusing to
// grow beyond the longest sound we accept.
class ToDeviceFormat {
  public:
    ToDeviceFormat(SDL_AudioFormat format, int channels, int rate, const OutputFormat& out)
        : frameBytes_(SDL_AUDIO_BITSIZE(format) / 8 * channels), rate_(rate), format_(format), out_(out)
    {
        if (channels >= 1 && channels <= 8 && rate >= 1000 && rate <= 384000 && frameBytes_ > 0)
            stream_ = SDL_NewAudioStream(format, Uint8(channels), rate, AUDIO_S16SYS, Uint8(out.channels),
                                         out.rate);
    }
    ~ToDeviceFormat()
    {
        if (stream_)
            SDL_FreeAudioStream(stream_);
    }
    ToDeviceFormat(const ToDeviceFormat&) = delete;
    ToDeviceFormat& operator=(const ToDeviceFormat&) = delete;

    bool valid() const { return stream_ != nullptr; }

    // Decoders may hand over part of a sample frame; the stream takes whole
    // frames only, so the rest waits for the next call.
    bool put(const void* data, qint64 bytes)
    {
        const auto* p = static_cast<const Uint8*>(data);
        if (!carry_.empty()) {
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

    bool finish(std::vector<Uint8>& out)
    {
        // When it resamples, SDL's stream holds back its last 1024 output
        // frames for input still to come, and its flush drops them: a sound
        // lost its last 23 ms, a short one most of itself. Silence after the
        // sound pushes them out, and the result is cut to the sound's own
        // length.
        const qint64 outRate = out_.rate;
        const qint64 outFrameBytes = qint64(out_.channels) * 2;
        const qint64 wanted = (inFrames_ * outRate + rate_ / 2) / rate_;
        if (wanted <= 0 || wanted * outFrameBytes > maxOutputBytes(out_))
            return false;
        const qint64 padFrames = (2048 * qint64(rate_) + outRate - 1) / outRate + 16;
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

  private:
    bool putWhole(const Uint8* p, qint64 bytes)
    {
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

    qint64 frameBytes_;
    qint64 rate_;
    SDL_AudioFormat format_;
    const OutputFormat& out_;
    qint64 inFrames_ = 0;
    std::vector<Uint8> carry_;
    SDL_AudioStream* stream_ = nullptr;
};

} // namespace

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

namespace {

qint64 threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// FluidSynth renders faster than real time; one synthesizer with the
// soundfont loaded (on first use) serves every MIDI file, one render at a
// time.
class MidiRenderer {
  public:
    static MidiRenderer& instance()
    {
        static MidiRenderer r;
        return r;
    }

    bool available() const { return synth_ != nullptr; }

    bool render(const QByteArray& file, std::vector<Uint8>& out, const OutputFormat& format,
                const std::atomic<bool>* cancel)
    {
        // Before the synthesiser's player sees the file: it would keep every
        // event and play all those of one instant in one uninterruptible step.
        MidiLimits limits = format.midi;
        limits.maxLengthMs = std::min<qint64>(limits.maxLengthMs, qint64(format.maxSeconds) * 1000);
        const MidiScanResult scan = scanMidi(file, limits);
        // Without a single event there is nothing to hear.
        if (!scan.playable() || scan.events == 0)
            return false;
        const std::lock_guard lock(mutex_);
        // A render given up midway may leave the reverb ringing for longer
        // than quiet() waits; a fresh synthesizer starts in silence.
        if (dirty_)
            makeSynth();
        if (!synth_)
            return false;
        quiet();
        fluid_player_t* player = new_fluid_player(synth_);
        if (!player)
            return false;
        bool ok = false;
        if (fluid_player_add_mem(player, file.constData(), size_t(file.size())) == FLUID_OK &&
            fluid_player_play(player) == FLUID_OK)
            ok = renderPlayer(player, scan, out, format, cancel);
        fluid_player_stop(player);
        delete_fluid_player(player);
        dirty_ = !ok;
        return ok;
    }

  private:
    MidiRenderer()
    {
        for (int level : {FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
            fluid_set_log_function(level, nullptr, nullptr);
        const QString font = findSoundFont();
        if (font.isEmpty())
            return;
        font_ = QFile::encodeName(font);
        settings_ = new_fluid_settings();
        fluid_settings_setnum(settings_, "synth.sample-rate", double(kRate));
        fluid_settings_setnum(settings_, "synth.gain", 0.8);
        fluid_settings_setstr(settings_, "player.timing-source", "sample");
        makeSynth();
    }

    void makeSynth()
    {
        dirty_ = false;
        if (synth_)
            delete_fluid_synth(synth_);
        synth_ = new_fluid_synth(settings_);
        if (synth_ && fluid_synth_sfload(synth_, font_.constData(), 1) == FLUID_FAILED) {
            delete_fluid_synth(synth_);
            synth_ = nullptr;
        }
    }
    ~MidiRenderer()
    {
        if (synth_)
            delete_fluid_synth(synth_);
        if (settings_)
            delete_fluid_settings(settings_);
    }

    // A render cut short leaves voices and reverb ringing inside the
    // synthesizer; the next sound must not begin with them.
    void quiet()
    {
        fluid_synth_all_sounds_off(synth_, -1);
        fluid_synth_system_reset(synth_);
        std::vector<qint16> block(512 * 2);
        for (int i = 0; i < kRate / 512; ++i) {
            fluid_synth_write_s16(synth_, 512, block.data(), 0, 2, block.data(), 1, 2);
            if (std::all_of(block.begin(), block.end(), [](qint16 v) { return v == 0; }))
                break;
        }
    }

    static QString findSoundFont()
    {
        // The small General MIDI set first: it loads in a few milliseconds.
        for (const char* candidate :
             {"/usr/share/sounds/sf2/TimGM6mb.sf2", "/usr/share/sounds/sf2/default-GM.sf2",
              "/usr/share/sounds/sf3/default-GM.sf3", "/usr/share/sounds/sf2/FluidR3_GM.sf2",
              "/usr/share/soundfonts/default.sf2"}) {
            if (QFileInfo(QString::fromLatin1(candidate)).isFile())
                return QString::fromLatin1(candidate);
        }
        return QString();
    }

    bool renderPlayer(fluid_player_t* player, const MidiScanResult& scan, std::vector<Uint8>& out,
                      const OutputFormat& format, const std::atomic<bool>* cancel)
    {
        // Short blocks: the render can be given up every 5.8 ms of music.
        constexpr int kBlock = 256;
        // Notes ring on after the last event; keep their release up to a
        // limit, since some instruments take many seconds to die away.
        constexpr int kMaxTailBlocks = 2 * kRate / kBlock;
        constexpr int kFadeFrames = kRate / 30;
        constexpr int kSilent = 8;
        const qint64 maxFrames = qint64(kRate) * format.maxSeconds;
        const qint64 cpuDeadline = threadCpuMs() + format.midiCpuBudgetMs;
        const auto wallDeadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(format.midiWallBudgetMs);
        // The render is one allocation of about its final size (the scan
        // told how long the music is), and in the output format it is the
        // decoded sound itself.
        constexpr qint64 kFrameBytes = 4;
        std::vector<Uint8> rendered;
        rendered.reserve(
            size_t(std::min<qint64>(maxFrames, (scan.lengthMs + 2100) * kRate / 1000) * kFrameBytes));
        std::vector<qint16> block(kBlock * 2);
        qint64 frames = 0;
        qint64 audibleFrames = 0;
        int tail = 0;
        bool cutWhileSounding = false;
        for (;;) {
            if ((cancel && cancel->load()) || threadCpuMs() > cpuDeadline ||
                std::chrono::steady_clock::now() > wallDeadline)
                return false;
            // The player reports the end only once every voice is silent;
            // the last event having passed is the end of the music.
            const int total = fluid_player_get_total_ticks(player);
            const bool eventsDone = fluid_player_get_status(player) != FLUID_PLAYER_PLAYING ||
                                    (total > 0 && fluid_player_get_current_tick(player) >= total);
            if (eventsDone && ++tail > kMaxTailBlocks) {
                cutWhileSounding = true;
                break;
            }
            if (fluid_synth_write_s16(synth_, kBlock, block.data(), 0, 2, block.data(), 1, 2) != FLUID_OK)
                return false;
            const bool loud =
                std::any_of(block.begin(), block.end(), [](qint16 v) { return std::abs(v) > kSilent; });
            if (!loud && eventsDone)
                break;
            if (frames + kBlock > maxFrames)
                return false;
            const auto* bytes = reinterpret_cast<const Uint8*>(block.data());
            rendered.insert(rendered.end(), bytes, bytes + kBlock * kFrameBytes);
            frames += kBlock;
            if (loud)
                audibleFrames = frames;
        }
        // Silence after the last audible block would only lengthen a
        // synchronous play.
        rendered.resize(size_t(audibleFrames * kFrameBytes));
        if (rendered.empty())
            return false;
        if (cutWhileSounding) {
            const qint64 fade = std::min<qint64>(kFadeFrames, audibleFrames);
            for (qint64 i = 0; i < fade; ++i) {
                const double gain = double(fade - i) / double(fade);
                for (int c = 0; c < 2; ++c) {
                    Uint8* at = rendered.data() + ((audibleFrames - fade + i) * 2 + c) * 2;
                    qint16 v = 0;
                    std::memcpy(&v, at, 2);
                    v = qint16(v * gain);
                    std::memcpy(at, &v, 2);
                }
            }
        }
        if (format.rate == kRate && format.channels == 2) {
            out.swap(rendered);
            return true;
        }
        ToDeviceFormat convert(AUDIO_S16SYS, 2, kRate, format);
        return convert.valid() && convert.put(rendered.data(), qint64(rendered.size())) &&
               convert.finish(out);
    }

    static constexpr int kRate = 44100;
    std::mutex mutex_;
    QByteArray font_;
    bool dirty_ = false;
    fluid_settings_t* settings_ = nullptr;
    fluid_synth_t* synth_ = nullptr;
};

} // namespace

bool renderMidi(const QByteArray& file, std::vector<Uint8>& out, const OutputFormat& format,
                const std::atomic<bool>* cancel)
{
    return MidiRenderer::instance().render(file, out, format, cancel);
}

bool midiAvailable()
{
    return MidiRenderer::instance().available();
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
