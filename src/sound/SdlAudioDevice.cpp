#include "sound/SdlAudioDevice.h"

#include "common/FailureCode.h"
#include "sound/MidiScan.h"

#include <QFile>
#include <QFileInfo>

#include <SDL.h>

#if VELODNA_HAVE_ALSA
#include <alsa/asoundlib.h>
#endif

#include <algorithm>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <vector>

namespace velodna::sdlaudio {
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
    static void SDLCALL fill(void* self, Uint8* stream, int len)
    {
        static_cast<Mixer*>(self)->mix(stream, len);
    }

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

sounddecode::OutputFormat deviceFormat()
{
    sounddecode::OutputFormat f;
    f.rate = outputRate();
    f.channels = outputChannels();
    f.maxSeconds = kMaxSoundSeconds;
    return f;
}

qint64 bufferMs()
{
    return kBufferFrames * 1000 / outputRate() + 1;
}

int decodeFile(const QString& path, MediaKind kind, std::vector<unsigned char>& pcm,
               const std::atomic<bool>* cancel)
{
    QFile file(path);
    if (!QFileInfo(path).isFile())
        return kFileNotFound;
    if (file.size() > kMaxFileBytes || !file.open(QIODevice::ReadOnly))
        return kPathFileAccessError;
    // Refused unread: the MIDI decoder takes no file this large.
    if (kind == MediaKind::Sequencer && file.size() > MidiLimits{}.maxFileBytes)
        return kDeviceIoError;
    const QByteArray bytes = file.readAll();
    if (bytes.isEmpty())
        return kDeviceIoError;
    return sounddecode::decode(bytes, kind, pcm, deviceFormat(), cancel) ? 0 : kDeviceIoError;
}

int decode(const QString& path, MediaKind kind, std::vector<unsigned char>& pcm)
{
    if (!ensureOpen())
        return kDeviceUnavailable;
    return decodeFile(path, kind, pcm);
}

quint64 startVoice(int channel, const std::vector<unsigned char>& pcm)
{
    return mixer().play(channel, pcm);
}

void haltVoice(int channel, quint64 id)
{
    mixer().halt(channel, id);
}

bool voicePlaying(int channel, quint64 id)
{
    return mixer().playing(channel, id);
}

} // namespace velodna::sdlaudio
