#include "sound/SdlMediaBackend.h"

#include "common/FailureCode.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <SDL.h>
#include <SDL_mixer.h>
#include <fluidsynth.h>
#include <mpg123.h>

#if VELODNA_HAVE_ALSA
#include <alsa/asoundlib.h>
#endif

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace velodna {

struct SdlMediaBackend::Device {
    std::vector<Uint8> pcm;
    Mix_Chunk* chunk = nullptr;
    int channel = -1;
    qint64 durationMs = 0;
    ~Device()
    {
        // Freeing a chunk halts every channel still playing it, so the mixer
        // never reads the samples after they are gone.
        if (chunk)
            Mix_FreeChunk(chunk);
    }
};

namespace sdlaudio {
namespace {

constexpr int kWantedRate = 44100;
constexpr int kAliasChannels = 4;

bool g_tried = false;
bool g_open = false;
int g_rate = kWantedRate;
int g_channels = 2;
int g_allocated = 0;
int g_nextReserved = kAliasChannels;

#if VELODNA_HAVE_ALSA
// While SDL tries its drivers, ALSA would print a line for every card and
// device it looks for and does not find. The last of them is kept here
// instead, and only the outcome is told.
QString g_alsaLast;

void keepAlsaError(const char*, int, const char*, int, const char* fmt, ...)
{
    char text[512];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    g_alsaLast = QString::fromLocal8Bit(text);
}
#endif

// Silences ALSA's own messages for the lifetime of the guard.
class QuietAlsa {
  public:
    QuietAlsa()
    {
#if VELODNA_HAVE_ALSA
        snd_lib_error_set_handler(keepAlsaError);
#endif
    }
    ~QuietAlsa()
    {
#if VELODNA_HAVE_ALSA
        // Once a device is open, what ALSA says about it is worth reading.
        snd_lib_error_set_handler(nullptr);
#endif
    }
    QuietAlsa(const QuietAlsa&) = delete;
    QuietAlsa& operator=(const QuietAlsa&) = delete;
};

bool openWithCurrentDriver()
{
    // Left to itself SDL would take over SIGINT and SIGTERM and turn them
    // into quit events that nobody reads, so the program could no longer be
    // stopped by a signal once it had played a sound.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return false;
    if (Mix_OpenAudio(kWantedRate, AUDIO_S16SYS, 2, kBufferFrames) != 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    return true;
}

void allocateChannels(int count)
{
    if (count <= g_allocated)
        return;
    g_allocated = Mix_AllocateChannels(count);
    // Every channel is addressed by number; none is free for "any channel".
    Mix_ReserveChannels(g_allocated);
}

} // namespace

bool ensureOpen()
{
    if (g_tried)
        return g_open;
    g_tried = true;
    const QuietAlsa quiet;
    g_open = openWithCurrentDriver();
    if (!g_open) {
        QString why = QString::fromUtf8(SDL_GetError());
#if VELODNA_HAVE_ALSA
        if (!g_alsaLast.isEmpty())
            why += QStringLiteral("; ALSA: ") + g_alsaLast;
#endif
        // Said once, in words, instead of the drivers' own lines.
        qWarning("%s",
                 qUtf8Printable(
                     QStringLiteral(
                         "No sound device could be opened, so sounds and speech will not be heard (%1).")
                         .arg(why)));
        // No sound card (a server, a container): play into nothing rather
        // than stop the program.
        const QByteArray asked = qgetenv("SDL_AUDIODRIVER");
        const bool hadAsked = qEnvironmentVariableIsSet("SDL_AUDIODRIVER");
        qputenv("SDL_AUDIODRIVER", "dummy");
        g_open = openWithCurrentDriver();
        // Child processes (the speech synthesizer) keep the caller's choice.
        if (hadAsked)
            qputenv("SDL_AUDIODRIVER", asked);
        else
            qunsetenv("SDL_AUDIODRIVER");
    }
    if (!g_open)
        return false;
    Uint16 format = 0;
    if (Mix_QuerySpec(&g_rate, &format, &g_channels) == 0) {
        g_rate = kWantedRate;
        g_channels = 2;
    }
    allocateChannels(16);
    return true;
}

int reserveChannel()
{
    if (!ensureOpen())
        return -1;
    const int channel = g_nextReserved++;
    if (channel >= g_allocated)
        allocateChannels(channel + 8);
    return channel;
}

int outputRate()
{
    return g_rate;
}
int outputChannels()
{
    return g_channels;
}

} // namespace sdlaudio

namespace {

qint64 maxOutputBytes()
{
    return qint64(sdlaudio::outputRate()) * sdlaudio::outputChannels() * 2 * sdlaudio::kMaxSoundSeconds;
}

// Converts decoded audio in any format to the device format, refusing to
// grow beyond the longest sound we accept.
class ToDeviceFormat {
  public:
    ToDeviceFormat(SDL_AudioFormat format, int channels, int rate)
        : frameBytes_(SDL_AUDIO_BITSIZE(format) / 8 * channels)
    {
        if (channels >= 1 && channels <= 8 && rate >= 1000 && rate <= 384000 && frameBytes_ > 0)
            stream_ = SDL_NewAudioStream(format, Uint8(channels), rate, AUDIO_S16SYS,
                                         Uint8(sdlaudio::outputChannels()), sdlaudio::outputRate());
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
        if (SDL_AudioStreamFlush(stream_) != 0)
            return false;
        const int available = SDL_AudioStreamAvailable(stream_);
        if (available <= 0 || available > maxOutputBytes())
            return false;
        out.resize(size_t(available));
        const int got = SDL_AudioStreamGet(stream_, out.data(), available);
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
            if (SDL_AudioStreamAvailable(stream_) > maxOutputBytes())
                return false;
            p += n;
            bytes -= n;
        }
        return true;
    }

    qint64 frameBytes_;
    std::vector<Uint8> carry_;
    SDL_AudioStream* stream_ = nullptr;
};

bool decodeWave(const QByteArray& file, std::vector<Uint8>& out)
{
    SDL_RWops* rw = SDL_RWFromConstMem(file.constData(), int(file.size()));
    if (!rw)
        return false;
    SDL_AudioSpec wave{};
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    if (!SDL_LoadWAV_RW(rw, 1, &wave, &buffer, &length))
        return false;
    ToDeviceFormat convert(wave.format, wave.channels, wave.freq);
    const bool ok = convert.valid() && convert.put(buffer, length) && convert.finish(out);
    SDL_FreeWAV(buffer);
    return ok;
}

bool decodeMpeg(const QByteArray& file, std::vector<Uint8>& out)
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
                convert = std::make_unique<ToDeviceFormat>(AUDIO_S16SYS, channels, int(rate));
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

// FluidSynth renders faster than real time; one synthesizer with the
// soundfont loaded serves every MIDI open.
class MidiRenderer {
  public:
    static MidiRenderer& instance()
    {
        static MidiRenderer r;
        return r;
    }

    bool render(const QByteArray& file, std::vector<Uint8>& out)
    {
        if (!synth_ || file.size() < 14 || !file.startsWith("MThd"))
            return false;
        quiet();
        fluid_player_t* player = new_fluid_player(synth_);
        if (!player)
            return false;
        bool ok = false;
        if (fluid_player_add_mem(player, file.constData(), size_t(file.size())) == FLUID_OK &&
            fluid_player_play(player) == FLUID_OK)
            ok = renderPlayer(player, out);
        fluid_player_stop(player);
        delete_fluid_player(player);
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
        settings_ = new_fluid_settings();
        fluid_settings_setnum(settings_, "synth.sample-rate", double(kRate));
        fluid_settings_setnum(settings_, "synth.gain", 0.8);
        fluid_settings_setstr(settings_, "player.timing-source", "sample");
        synth_ = new_fluid_synth(settings_);
        if (synth_ && fluid_synth_sfload(synth_, QFile::encodeName(font).constData(), 1) == FLUID_FAILED) {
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

    bool renderPlayer(fluid_player_t* player, std::vector<Uint8>& out)
    {
        constexpr int kBlock = 512;
        // Notes ring on after the last event; keep their release up to a
        // limit, since some instruments take many seconds to die away.
        constexpr int kMaxTailBlocks = 2 * kRate / kBlock;
        constexpr int kFadeFrames = kRate / 30;
        constexpr int kSilent = 8;
        ToDeviceFormat convert(AUDIO_S16SYS, 2, kRate);
        if (!convert.valid())
            return false;
        std::vector<qint16> block(kBlock * 2);
        std::vector<qint16> rendered;
        qint64 audibleFrames = 0;
        int tail = 0;
        bool cutWhileSounding = false;
        for (;;) {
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
            rendered.insert(rendered.end(), block.begin(), block.end());
            if (loud)
                audibleFrames = qint64(rendered.size()) / 2;
            if (qint64(rendered.size()) / 2 > qint64(kRate) * sdlaudio::kMaxSoundSeconds)
                return false;
        }
        // Silence after the last audible block would only lengthen a
        // synchronous play.
        rendered.resize(size_t(audibleFrames) * 2);
        if (rendered.empty())
            return false;
        if (cutWhileSounding) {
            const qint64 frames = audibleFrames;
            const qint64 fade = std::min<qint64>(kFadeFrames, frames);
            for (qint64 i = 0; i < fade; ++i) {
                const double gain = double(fade - i) / double(fade);
                for (int c = 0; c < 2; ++c) {
                    qint16& v = rendered[size_t((frames - fade + i) * 2 + c)];
                    v = qint16(v * gain);
                }
            }
        }
        return convert.put(rendered.data(), qint64(rendered.size()) * 2) && convert.finish(out);
    }

    static constexpr int kRate = 44100;
    fluid_settings_t* settings_ = nullptr;
    fluid_synth_t* synth_ = nullptr;
};

int decodeFile(const QString& path, MediaKind kind, std::vector<Uint8>& pcm)
{
    QFile file(path);
    if (!QFileInfo(path).isFile())
        return kFileNotFound;
    if (file.size() > sdlaudio::kMaxFileBytes || !file.open(QIODevice::ReadOnly))
        return kPathFileAccessError;
    const QByteArray bytes = file.readAll();
    if (bytes.isEmpty())
        return kDeviceIoError;
    bool ok = false;
    switch (kind) {
    case MediaKind::Wave:
        ok = decodeWave(bytes, pcm);
        break;
    case MediaKind::Mpeg:
        ok = decodeMpeg(bytes, pcm);
        break;
    case MediaKind::Sequencer:
        ok = MidiRenderer::instance().render(bytes, pcm);
        break;
    }
    return ok && !pcm.empty() ? 0 : kDeviceIoError;
}

std::shared_ptr<SdlMediaBackend::Device> makeDevice(std::vector<Uint8>&& pcm, int channel)
{
    auto device = std::make_shared<SdlMediaBackend::Device>();
    device->pcm = std::move(pcm);
    device->channel = channel;
    const qint64 frameBytes = qint64(sdlaudio::outputChannels()) * 2;
    device->durationMs = qint64(device->pcm.size()) * 1000 / (frameBytes * sdlaudio::outputRate());
    device->chunk = Mix_QuickLoad_RAW(device->pcm.data(), Uint32(device->pcm.size()));
    if (!device->chunk)
        return nullptr;
    return device;
}

bool playingDevice(const SdlMediaBackend::Device& device)
{
    return device.chunk && Mix_Playing(device.channel) && Mix_GetChunk(device.channel) == device.chunk;
}

void waitForEnd(const SdlMediaBackend::Device& device, qint64 timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (playingDevice(device) && timer.elapsed() < timeoutMs)
        QThread::msleep(2);
    // The mixer lets go of a sound when its last samples enter the device
    // buffer; they are heard one buffer later.
    if (!playingDevice(device))
        QThread::msleep(
            static_cast<unsigned long>(sdlaudio::kBufferFrames * 1000 / sdlaudio::outputRate() + 1));
}

} // namespace

SdlMediaBackend::SdlMediaBackend() = default;

SdlMediaBackend::~SdlMediaBackend()
{
    devices_.clear();
}

int SdlMediaBackend::channelOf(const QString& alias)
{
    if (const auto it = channels_.constFind(alias); it != channels_.constEnd())
        return it.value();
    int channel = -1;
    for (int n = 1; n <= 4; ++n) {
        if (alias.endsWith(QStringLiteral("S%1").arg(n)))
            channel = n - 1;
    }
    if (channel < 0)
        channel = sdlaudio::reserveChannel();
    channels_.insert(alias, channel);
    return channel;
}

int SdlMediaBackend::open(const QString& alias, const QString& path, MediaKind kind)
{
    close(alias);
    if (!sdlaudio::ensureOpen())
        return kDeviceUnavailable;
    const int channel = channelOf(alias);
    if (channel < 0)
        return kDeviceUnavailable;
    std::vector<Uint8> pcm;
    if (const int rc = decodeFile(path, kind, pcm); rc != 0)
        return rc;
    auto device = makeDevice(std::move(pcm), channel);
    if (!device)
        return kOutOfMemory;
    devices_.insert(alias, device);
    return 0;
}

void SdlMediaBackend::play(const QString& alias, bool wait)
{
    const auto device = devices_.value(alias);
    if (!device)
        return;
    if (Mix_PlayChannel(device->channel, device->chunk, 0) < 0)
        return;
    // The margin covers a device that runs behind; a stalled device must
    // not hold the program for ever.
    if (wait)
        waitForEnd(*device, device->durationMs + 2000);
}

void SdlMediaBackend::stop(const QString& alias)
{
    const auto device = devices_.value(alias);
    if (device && playingDevice(*device))
        Mix_HaltChannel(device->channel);
}

void SdlMediaBackend::close(const QString& alias)
{
    devices_.remove(alias);
}

SdlSpeechChannel::SdlSpeechChannel() : channel_(sdlaudio::reserveChannel()) {}

SdlSpeechChannel::~SdlSpeechChannel()
{
    stop();
}

bool SdlSpeechChannel::playWav(const QByteArray& wavBytes)
{
    stop();
    device_.reset();
    if (channel_ < 0 || wavBytes.isEmpty() || wavBytes.size() > sdlaudio::kMaxFileBytes)
        return false;
    std::vector<Uint8> pcm;
    if (!decodeWave(wavBytes, pcm) || pcm.empty())
        return false;
    device_ = makeDevice(std::move(pcm), channel_);
    return device_ && Mix_PlayChannel(channel_, device_->chunk, 0) >= 0;
}

bool SdlSpeechChannel::playWavFile(const QString& path)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || file.size() > sdlaudio::kMaxFileBytes || !file.open(QIODevice::ReadOnly))
        return false;
    return playWav(file.readAll());
}

void SdlSpeechChannel::stop()
{
    if (device_ && playingDevice(*device_))
        Mix_HaltChannel(channel_);
}

bool SdlSpeechChannel::isPlaying() const
{
    return device_ && playingDevice(*device_);
}

bool SdlSpeechChannel::waitUntilDone(int timeoutMs) const
{
    if (!device_)
        return true;
    waitForEnd(*device_, timeoutMs);
    return !playingDevice(*device_);
}

} // namespace velodna
