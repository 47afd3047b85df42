#include "sound/SdlMediaBackend.h"

#include "common/FailureCode.h"
#include "sound/SoundChannels.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <SDL.h>
#include <fluidsynth.h>
#include <mpg123.h>

#if VELODNA_HAVE_ALSA
#include <alsa/asoundlib.h>
#endif

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace velodna {

namespace sdlaudio {
namespace {

constexpr int kWantedRate = 44100;
constexpr int kAliasChannels = 4;

// Our own mixer on the device's callback. Sounds are whole decoded buffers
// in the device format, added together at full volume with clipping. Soon
// after the last sound has ended the callback parks SDL's audio thread on a
// condition variable, so an idle device costs no wake-ups at all (SDL's own
// pause still runs the thread every period to write silence); the next play
// wakes it and its first samples go out in the buffer filled right then.
//
// The callback runs under SDL's device lock, and while parked keeps holding
// it: nothing here may take that lock (SDL_LockAudioDevice,
// SDL_PauseAudioDevice, SDL_CloseAudioDevice) while the thread can be
// parked. The device is opened once and unpaused before any sound exists,
// and never closed; only this mixer's own mutex guards the voices.
class Mixer {
  public:
    static void SDLCALL fill(void* self, Uint8* stream, int len) { static_cast<Mixer*>(self)->mix(stream, len); }

    void resize(int channels)
    {
        const std::lock_guard lock(mutex_);
        if (channels > int(voices_.size()))
            voices_.resize(size_t(channels));
    }

    quint64 play(int channel, const std::vector<Uint8>& pcm)
    {
        const std::lock_guard lock(mutex_);
        if (channel < 0 || channel >= int(voices_.size()) || pcm.empty())
            return 0;
        Voice& v = voices_[size_t(channel)];
        if (!v.data)
            ++active_;
        v.data = pcm.data();
        v.size = pcm.size();
        v.pos = 0;
        v.id = nextId_++;
        wake_.notify_one();
        return v.id;
    }

    // Stops the channel if it still plays the sound of `id`.
    void halt(int channel, quint64 id)
    {
        const std::lock_guard lock(mutex_);
        if (Voice* v = voice(channel, id)) {
            v->data = nullptr;
            --active_;
        }
    }

    bool playing(int channel, quint64 id)
    {
        const std::lock_guard lock(mutex_);
        return voice(channel, id) != nullptr;
    }

    // Nothing plays and the audio thread sleeps (or is about to wake for a
    // play just made).
    bool parked()
    {
        const std::lock_guard lock(mutex_);
        return parked_ && active_ == 0;
    }

    void setObserver(MixObserver observer, void* data)
    {
        const std::lock_guard lock(mutex_);
        observer_ = observer;
        observerData_ = data;
    }

  private:
    struct Voice {
        const Uint8* data = nullptr;
        size_t size = 0;
        size_t pos = 0;
        quint64 id = 0;
    };

    Voice* voice(int channel, quint64 id)
    {
        if (channel < 0 || channel >= int(voices_.size()) || id == 0)
            return nullptr;
        Voice& v = voices_[size_t(channel)];
        return v.data && v.id == id ? &v : nullptr;
    }

    void mix(Uint8* stream, int len)
    {
        std::unique_lock lock(mutex_);
        if (active_ > 0) {
            quietPeriods_ = 0;
        } else if (quietPeriods_ < kLingerPeriods) {
            ++quietPeriods_;
        } else {
            parked_ = true;
            wake_.wait(lock, [this] { return active_ > 0; });
            parked_ = false;
            quietPeriods_ = 0;
        }
        SDL_memset(stream, 0, size_t(len));
        for (Voice& v : voices_) {
            if (!v.data)
                continue;
            const size_t n = std::min(size_t(len), v.size - v.pos);
            SDL_MixAudioFormat(stream, v.data + v.pos, AUDIO_S16SYS, Uint32(n), SDL_MIX_MAXVOLUME);
            v.pos += n;
            if (v.pos >= v.size) {
                v.data = nullptr;
                --active_;
            }
        }
        if (observer_)
            observer_(observerData_, stream, len);
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<Voice> voices_;
    // Silence follows the end of a sound for a few periods before the thread
    // parks, so the device plays the tail out and runs dry only after it (and
    // a driver that buffers its output, like SDL's disk writer, passes it on).
    static constexpr int kLingerPeriods = 16;
    int quietPeriods_ = 0;
    int active_ = 0;
    bool parked_ = false;
    quint64 nextId_ = 1;
    MixObserver observer_ = nullptr;
    void* observerData_ = nullptr;
};

// Never destroyed: SDL's audio thread may be parked inside it when the
// process ends.
Mixer& mixer()
{
    static Mixer* m = new Mixer;
    return *m;
}

std::mutex g_openMutex;
bool g_tried = false;
bool g_open = false;
int g_rate = kWantedRate;
int g_channels = 2;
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

bool openWithDriver(const char* driver)
{
    if (SDL_AudioInit(driver) != 0)
        return false;
    SDL_AudioSpec want{};
    want.freq = kWantedRate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = Uint16(kBufferFrames);
    want.callback = &Mixer::fill;
    want.userdata = &mixer();
    SDL_AudioSpec have{};
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(
        nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
    if (device == 0) {
        SDL_AudioQuit();
        return false;
    }
    g_rate = have.freq;
    g_channels = have.channels;
    // The thread parks in the first callback: nothing plays yet.
    SDL_PauseAudioDevice(device, 0);
    return true;
}

} // namespace

bool ensureOpen()
{
    const std::lock_guard lock(g_openMutex);
    if (g_tried)
        return g_open;
    g_tried = true;
    // Left to itself SDL would take over SIGINT and SIGTERM and turn them
    // into quit events that nobody reads, so the program could no longer be
    // stopped by a signal once it had played a sound.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    const QuietAlsa quiet;
    // The driver SDL_AUDIODRIVER names, or SDL's first working one.
    g_open = openWithDriver(nullptr);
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
        // than stop the program. The silent driver is chosen by name, so
        // child processes (the speech synthesiser) keep the caller's
        // SDL_AUDIODRIVER.
        g_open = openWithDriver("dummy");
    }
    if (g_open)
        mixer().resize(16);
    return g_open;
}

int reserveChannel()
{
    if (!ensureOpen())
        return -1;
    const std::lock_guard lock(g_openMutex);
    const int channel = g_nextReserved++;
    mixer().resize(channel + 1);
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

bool idle()
{
    return mixer().parked();
}

void setMixObserver(MixObserver observer, void* data)
{
    mixer().setObserver(observer, data);
}

} // namespace sdlaudio

struct SdlMediaBackend::Device {
    std::shared_ptr<const std::vector<Uint8>> pcm;
    int channel = -1;
    quint64 playId = 0;
    qint64 durationMs = 0;
    ~Device()
    {
        // The mixer reads the samples in place, so it lets go of them first.
        if (playId)
            sdlaudio::mixer().halt(channel, playId);
    }
};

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
        : frameBytes_(SDL_AUDIO_BITSIZE(format) / 8 * channels), rate_(rate), format_(format)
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
        // When it resamples, SDL's stream holds back its last 1024 output
        // frames for input still to come, and its flush drops them: a sound
        // lost its last 23 ms, a short one most of itself. Silence after the
        // sound pushes them out, and the result is cut to the sound's own
        // length.
        const qint64 outRate = sdlaudio::outputRate();
        const qint64 outFrameBytes = qint64(sdlaudio::outputChannels()) * 2;
        const qint64 wanted = (inFrames_ * outRate + rate_ / 2) / rate_;
        if (wanted <= 0 || wanted * outFrameBytes > maxOutputBytes())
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
            if (SDL_AudioStreamAvailable(stream_) > maxOutputBytes())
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
    qint64 inFrames_ = 0;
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
// soundfont loaded (on first use) serves every MIDI open, one render at a
// time.
class MidiRenderer {
  public:
    static MidiRenderer& instance()
    {
        static MidiRenderer r;
        return r;
    }

    // cancel, when set, gives up a render midway.
    bool render(const QByteArray& file, std::vector<Uint8>& out, const std::atomic<bool>* cancel)
    {
        if (file.size() < 14 || !file.startsWith("MThd"))
            return false;
        const std::lock_guard lock(mutex_);
        if (!synth_)
            return false;
        cancel_ = cancel;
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
            if (cancel_ && cancel_->load())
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
    std::mutex mutex_;
    const std::atomic<bool>* cancel_ = nullptr;
    fluid_settings_t* settings_ = nullptr;
    fluid_synth_t* synth_ = nullptr;
};

int decodeFile(const QString& path, MediaKind kind, std::vector<Uint8>& pcm,
               const std::atomic<bool>* cancel = nullptr)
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
        ok = MidiRenderer::instance().render(bytes, pcm, cancel);
        break;
    }
    return ok && !pcm.empty() ? 0 : kDeviceIoError;
}

} // namespace

int sdlaudio::decode(const QString& path, MediaKind kind, std::vector<unsigned char>& pcm)
{
    if (!ensureOpen())
        return kDeviceUnavailable;
    return decodeFile(path, kind, pcm);
}

namespace {

// What identifies the content of a file without reading it: a file written
// again after it was decoded is decoded again.
struct FileStamp {
    qint64 size = -1;
    qint64 modifiedMs = 0;
    bool operator==(const FileStamp&) const = default;
};

FileStamp stampOf(const QFileInfo& info)
{
    return {info.size(), info.lastModified().toMSecsSinceEpoch()};
}

std::shared_ptr<SdlMediaBackend::Device> makeDevice(std::shared_ptr<const std::vector<Uint8>> pcm, int channel)
{
    if (!pcm || pcm->empty())
        return nullptr;
    auto device = std::make_shared<SdlMediaBackend::Device>();
    device->pcm = std::move(pcm);
    device->channel = channel;
    const qint64 frameBytes = qint64(sdlaudio::outputChannels()) * 2;
    device->durationMs = qint64(device->pcm->size()) * 1000 / (frameBytes * sdlaudio::outputRate());
    return device;
}

bool startDevice(SdlMediaBackend::Device& device)
{
    device.playId = sdlaudio::mixer().play(device.channel, *device.pcm);
    return device.playId != 0;
}

bool playingDevice(const SdlMediaBackend::Device& device)
{
    return sdlaudio::mixer().playing(device.channel, device.playId);
}

void haltDevice(SdlMediaBackend::Device& device)
{
    sdlaudio::mixer().halt(device.channel, device.playId);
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

// Decodes the sound files it is given on a thread of its own and keeps the
// results for the opens that follow.
class SdlMediaBackend::Preparer {
  public:
    ~Preparer()
    {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        cancel_.store(true);
        changed_.notify_all();
        if (worker_.joinable())
            worker_.join();
    }

    void prepare(const QStringList& paths)
    {
        std::vector<QString> wanted;
        for (const QString& path : paths) {
            if (path.isEmpty() || !mediaKindOfPath(path))
                continue;
            const QString absolute = QFileInfo(path).absoluteFilePath();
            if (std::find(wanted.begin(), wanted.end(), absolute) == wanted.end())
                wanted.push_back(absolute);
        }
        const std::lock_guard lock(mutex_);
        std::erase_if(entries_, [&](const auto& e) {
            return std::find(wanted.begin(), wanted.end(), e.first) == wanted.end();
        });
        for (const QString& path : wanted) {
            Entry& e = entries_[path];
            // A file decoded before is decoded again only if it has changed.
            if (e.state == State::Ready && e.stamp == stampOf(QFileInfo(path)))
                continue;
            if (e.state != State::Pending)
                e.state = State::Queued;
        }
        if (!worker_.joinable() && !entries_.empty())
            worker_ = std::thread([this] { run(); });
        changed_.notify_all();
    }

    // The decoded sound of path if it is prepared and the file has not
    // changed since; waits for a decode that is under way.
    std::shared_ptr<const std::vector<Uint8>> take(const QString& path, const FileStamp& stamp)
    {
        std::unique_lock lock(mutex_);
        const QString absolute = QFileInfo(path).absoluteFilePath();
        for (;;) {
            const auto it = entries_.find(absolute);
            if (it == entries_.end())
                return nullptr;
            if (it->second.state == State::Ready)
                return it->second.stamp == stamp ? it->second.pcm : nullptr;
            // One not yet begun is decoded by the caller rather than wait
            // behind the others; the one under way is waited for, as that
            // is never longer than decoding it again.
            if (it->second.state != State::Pending || stopping_)
                return nullptr;
            changed_.wait(lock);
        }
    }

    bool ready(const QString& path)
    {
        const std::lock_guard lock(mutex_);
        const auto it = entries_.find(QFileInfo(path).absoluteFilePath());
        return it != entries_.end() && it->second.state == State::Ready;
    }

  private:
    enum class State { Queued, Pending, Ready, Failed };
    struct Entry {
        State state = State::Queued;
        FileStamp stamp;
        std::shared_ptr<const std::vector<Uint8>> pcm;
    };

    void run()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            auto next = std::find_if(entries_.begin(), entries_.end(),
                                     [](const auto& e) { return e.second.state == State::Queued; });
            if (stopping_)
                return;
            if (next == entries_.end()) {
                changed_.wait(lock);
                continue;
            }
            const QString path = next->first;
            next->second.state = State::Pending;
            lock.unlock();
            auto pcm = std::make_shared<std::vector<Uint8>>();
            const QFileInfo info(path);
            const FileStamp stamp = stampOf(info);
            const std::optional<MediaKind> kind = mediaKindOfPath(path);
            const bool ok = sdlaudio::ensureOpen() && kind && decodeFile(path, *kind, *pcm, &cancel_) == 0;
            lock.lock();
            const auto it = entries_.find(path);
            if (it == entries_.end() || it->second.state != State::Pending)
                continue; // dropped or asked for again meanwhile
            const qint64 others = keptBytes();
            if (ok && others + qint64(pcm->size()) <= kKeptBytes) {
                it->second.state = State::Ready;
                it->second.stamp = stamp;
                it->second.pcm = std::move(pcm);
            } else {
                // Decoded again at each open, as if it had never been prepared.
                it->second.state = State::Failed;
                it->second.pcm.reset();
            }
            changed_.notify_all();
        }
    }

    qint64 keptBytes() const
    {
        qint64 n = 0;
        for (const auto& e : entries_)
            n += e.second.pcm ? qint64(e.second.pcm->size()) : 0;
        return n;
    }

    // Long before-announcement sounds may not all be kept decoded.
    static constexpr qint64 kKeptBytes = 64LL * 1024 * 1024;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<QString, Entry> entries_;
    std::atomic<bool> cancel_{false};
    bool stopping_ = false;
    std::thread worker_;
};

SdlMediaBackend::SdlMediaBackend() : preparer_(std::make_unique<Preparer>()) {}

SdlMediaBackend::~SdlMediaBackend()
{
    devices_.clear();
    preparer_.reset();
}

void SdlMediaBackend::prepare(const QStringList& paths)
{
    preparer_->prepare(paths);
}

bool SdlMediaBackend::prepared(const QString& path) const
{
    return preparer_->ready(path);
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
    const QFileInfo info(path);
    if (!info.isFile())
        return kFileNotFound;
    std::shared_ptr<const std::vector<Uint8>> pcm;
    // A prepared sound is only taken for the kind it was decoded as.
    if (mediaKindOfPath(path) == kind)
        pcm = preparer_->take(path, stampOf(info));
    if (!pcm) {
        auto decoded = std::make_shared<std::vector<Uint8>>();
        if (const int rc = decodeFile(path, kind, *decoded); rc != 0)
            return rc;
        pcm = std::move(decoded);
    }
    auto device = makeDevice(std::move(pcm), channel);
    if (!device)
        return kOutOfMemory;
    devices_.insert(alias, device);
    return 0;
}

void SdlMediaBackend::play(const QString& alias, bool wait)
{
    const auto device = devices_.value(alias);
    if (!device || !startDevice(*device))
        return;
    if (!wait)
        return;
    QElapsedTimer elapsed;
    elapsed.start();
    // The margin covers a device that runs behind; a stalled device must
    // not hold the program for ever.
    waitForEnd(*device, device->durationMs + 2000);
    // A device that takes its buffers faster than it plays them (SDL's
    // silent driver sleeps whole milliseconds per buffer) still holds the
    // caller for the sound's length.
    if (!playingDevice(*device) && elapsed.elapsed() < device->durationMs)
        QThread::msleep(static_cast<unsigned long>(device->durationMs - elapsed.elapsed()));
}

void SdlMediaBackend::stop(const QString& alias)
{
    if (const auto device = devices_.value(alias))
        haltDevice(*device);
}

void SdlMediaBackend::close(const QString& alias)
{
    devices_.remove(alias);
}

bool SdlMediaBackend::playing(const QString& alias) const
{
    const auto device = devices_.value(alias);
    return device && playingDevice(*device);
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
    auto pcm = std::make_shared<std::vector<Uint8>>();
    if (!decodeWave(wavBytes, *pcm) || pcm->empty())
        return false;
    device_ = makeDevice(std::move(pcm), channel_);
    return device_ && startDevice(*device_);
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
    if (device_)
        haltDevice(*device_);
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
