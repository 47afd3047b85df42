#include "sound/SdlMediaBackend.h"

#include "common/FailureCode.h"
#include "sound/SoundChannels.h"
#include "sound/SoundDecoders.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <SDL.h>

#if VELODNA_HAVE_ALSA
#include <alsa/asoundlib.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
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

namespace {

sounddecode::OutputFormat deviceFormat()
{
    sounddecode::OutputFormat f;
    f.rate = sdlaudio::outputRate();
    f.channels = sdlaudio::outputChannels();
    f.maxSeconds = sdlaudio::kMaxSoundSeconds;
    return f;
}

int decodeFile(const QString& path, MediaKind kind, std::vector<Uint8>& pcm,
               const std::atomic<bool>* cancel = nullptr)
{
    QFile file(path);
    if (!QFileInfo(path).isFile())
        return kFileNotFound;
    if (file.size() > sdlaudio::kMaxFileBytes || !file.open(QIODevice::ReadOnly))
        return kPathFileAccessError;
    // Refused unread: the MIDI decoder takes no file this large.
    if (kind == MediaKind::Sequencer && file.size() > MidiLimits{}.maxFileBytes)
        return kDeviceIoError;
    const QByteArray bytes = file.readAll();
    if (bytes.isEmpty())
        return kDeviceIoError;
    return sounddecode::decode(bytes, kind, pcm, deviceFormat(), cancel) ? 0 : kDeviceIoError;
}

} // namespace

int sdlaudio::decode(const QString& path, MediaKind kind, std::vector<unsigned char>& pcm)
{
    if (!ensureOpen())
        return kDeviceUnavailable;
    return decodeFile(path, kind, pcm);
}

// One open sound. An open hands it to the preparer, whose thread decodes
// the file and delivers the samples; a play asked for before then starts as
// they arrive. Its state is shared with that thread, hence the lock.
struct SdlMediaBackend::Device {
    enum class State { Decoding, Ready, Failed };

    explicit Device(int ch) : channel(ch) {}
    ~Device()
    {
        // The mixer reads the samples in place, so it lets go of them first.
        if (playId)
            sdlaudio::mixer().halt(channel, playId);
    }

    const int channel;
    mutable std::mutex mutex;
    std::condition_variable settled;
    State state = State::Decoding;
    int failure = 0;
    std::shared_ptr<const std::vector<Uint8>> pcm;
    qint64 durationMs = 0;
    quint64 playId = 0;
    // A play asked for while the sound was still being decoded.
    bool wantPlay = false;
    // Stopped or closed: a synchronous wait for it is over.
    bool ended = false;
    bool closed = false;
    QElapsedTimer started;
    mutable qint64 endSeenMs = -1;
};

namespace {

using Device = SdlMediaBackend::Device;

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

qint64 bufferMs()
{
    return sdlaudio::kBufferFrames * 1000 / sdlaudio::outputRate() + 1;
}

// The caller holds device.mutex.
void startLocked(Device& device)
{
    device.wantPlay = false;
    device.ended = false;
    device.endSeenMs = -1;
    device.playId = sdlaudio::mixer().play(device.channel, *device.pcm);
    device.started.start();
}

void deliver(Device& device, std::shared_ptr<const std::vector<Uint8>> pcm, int failure)
{
    const std::lock_guard lock(device.mutex);
    if (device.state != Device::State::Decoding)
        return;
    if (pcm && !pcm->empty()) {
        device.pcm = std::move(pcm);
        const qint64 frameBytes = qint64(sdlaudio::outputChannels()) * 2;
        device.durationMs = qint64(device.pcm->size()) * 1000 / (frameBytes * sdlaudio::outputRate());
        device.state = Device::State::Ready;
        if (device.wantPlay && !device.closed)
            startLocked(device);
    } else {
        device.state = Device::State::Failed;
        device.failure = failure ? failure : kDeviceIoError;
        device.wantPlay = false;
    }
    device.settled.notify_all();
}

bool playingDevice(const Device& device)
{
    const std::lock_guard lock(device.mutex);
    return device.playId && sdlaudio::mixer().playing(device.channel, device.playId);
}

void haltDevice(Device& device)
{
    const std::lock_guard lock(device.mutex);
    device.wantPlay = false;
    device.ended = true;
    if (device.playId)
        sdlaudio::mixer().halt(device.channel, device.playId);
}

// How long a synchronous play of the device still holds its caller.
int remainingOf(const Device& device)
{
    // Checked this often while a decode is under way or the mixer still
    // plays a sound whose end it has not reached when expected.
    constexpr int kPollMs = 10;
    // A stalled device must not hold the program for ever.
    constexpr qint64 kStallMarginMs = 2000;
    const std::lock_guard lock(device.mutex);
    if (device.closed || device.ended)
        return 0;
    if (device.state == Device::State::Decoding)
        return device.wantPlay ? kPollMs : 0;
    if (device.state == Device::State::Failed || device.playId == 0)
        return 0;
    const qint64 elapsed = device.started.elapsed();
    if (sdlaudio::mixer().playing(device.channel, device.playId)) {
        if (elapsed >= device.durationMs + kStallMarginMs)
            return 0;
        return int(std::clamp<qint64>(device.durationMs + bufferMs() - elapsed, 1, kPollMs));
    }
    // The mixer lets go of a sound when its last samples enter the device
    // buffer; they are heard one buffer later. A device that takes its
    // buffers faster than it plays them (SDL's silent driver sleeps whole
    // milliseconds per buffer) still holds the caller for the sound's length.
    if (device.endSeenMs < 0)
        device.endSeenMs = elapsed;
    const qint64 until = std::max(device.durationMs, device.endSeenMs + bufferMs());
    return int(std::max<qint64>(0, until - elapsed));
}

// Blocks until the device's sound has been decoded; its open's result.
int waitSettled(Device& device, int timeoutMs)
{
    std::unique_lock lock(device.mutex);
    if (!device.settled.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                 [&] { return device.state != Device::State::Decoding; }))
        return kDeviceIoError;
    return device.state == Device::State::Ready ? 0 : device.failure;
}

// The speech channel's blocking wait: speech plays on its own thread's
// terms, never from the window thread's synchronous plays.
void waitForEnd(const Device& device, qint64 timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (playingDevice(device) && timer.elapsed() < timeoutMs)
        QThread::msleep(2);
    if (!playingDevice(device))
        QThread::msleep(static_cast<unsigned long>(bufferMs()));
}

// Only a glance at the start of a file: one that is plainly not of its kind
// is refused by the open itself.
bool looksLike(const QString& path, MediaKind kind)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(12);
    switch (kind) {
    case MediaKind::Wave:
        return head.size() == 12 && head.mid(8, 4) == "WAVE";
    case MediaKind::Sequencer:
        return head.startsWith("MThd");
    case MediaKind::Mpeg:
        return !head.isEmpty();
    }
    return false;
}

} // namespace

// Decodes sound files on a thread of its own: those of the options ahead of
// time, kept for the opens that follow, and those of opens that found
// nothing prepared, delivered to their devices first of all.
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
        std::vector<Key> wanted;
        for (const QString& path : paths) {
            const std::optional<MediaKind> kind = path.isEmpty() ? std::nullopt : mediaKindOfPath(path);
            if (!kind)
                continue;
            const Key key{QFileInfo(path).absoluteFilePath(), *kind};
            if (std::find(wanted.begin(), wanted.end(), key) == wanted.end())
                wanted.push_back(key);
        }
        const std::lock_guard lock(mutex_);
        for (auto it = entries_.begin(); it != entries_.end();) {
            Entry& e = it->second;
            if (std::find(wanted.begin(), wanted.end(), it->first) != wanted.end()) {
                ++it;
                continue;
            }
            e.kept = false;
            e.pcm.reset();
            if (hasWaiters(e)) {
                ++it;
                continue;
            }
            if (e.state == State::Pending)
                cancel_.store(true);
            it = entries_.erase(it);
        }
        for (const Key& key : wanted) {
            Entry& e = entries_[key];
            e.kept = true;
            // A file decoded before is decoded again only if it has changed.
            const FileStamp now = stampOf(QFileInfo(key.path));
            if ((e.state == State::Ready || e.state == State::Refused) && e.stamp == now)
                continue;
            if (e.state != State::Pending)
                e.state = State::Queued;
        }
        start();
    }

    // The device gets the decoded sound of path now if it is at hand, or
    // from the thread once decoded.
    void request(const QString& path, MediaKind kind, const FileStamp& stamp,
                 const std::shared_ptr<Device>& device)
    {
        std::unique_lock lock(mutex_);
        Entry& e = entries_[Key{QFileInfo(path).absoluteFilePath(), kind}];
        if (e.state == State::Ready && e.stamp == stamp) {
            auto pcm = e.pcm;
            lock.unlock();
            deliver(*device, std::move(pcm), 0);
            return;
        }
        if (e.state == State::Refused && e.stamp == stamp) {
            const int failure = e.failure;
            lock.unlock();
            deliver(*device, nullptr, failure);
            return;
        }
        if (e.state == State::Pending && e.decoding != stamp) {
            // Written again while it was being decoded: the result is stale.
            cancel_.store(true);
            ++e.generation;
            e.state = State::Queued;
        } else if (e.state != State::Pending) {
            e.state = State::Queued;
        }
        std::erase_if(e.waiters, [](const std::weak_ptr<Device>& w) { return w.expired(); });
        e.waiters.push_back(device);
        start();
    }

    bool ready(const QString& path)
    {
        const std::optional<MediaKind> kind = mediaKindOfPath(path);
        if (!kind)
            return false;
        const std::lock_guard lock(mutex_);
        const auto it = entries_.find(Key{QFileInfo(path).absoluteFilePath(), *kind});
        return it != entries_.end() && it->second.state == State::Ready;
    }

  private:
    // Refused: the file does not decode; it is not tried again until it
    // changes. Failed: decoded, but too large to keep with the others.
    enum class State { Queued, Pending, Ready, Refused, Failed };
    struct Key {
        QString path;
        MediaKind kind;
        bool operator==(const Key&) const = default;
        bool operator<(const Key& o) const { return path != o.path ? path < o.path : kind < o.kind; }
    };
    struct Entry {
        State state = State::Queued;
        FileStamp stamp;
        FileStamp decoding;
        int failure = 0;
        quint64 generation = 0;
        // One of the options' sounds, kept once decoded; others are only
        // decoded for the devices that wait for them.
        bool kept = false;
        std::shared_ptr<const std::vector<Uint8>> pcm;
        std::vector<std::weak_ptr<Device>> waiters;
    };

    static bool hasWaiters(const Entry& e)
    {
        return std::any_of(e.waiters.begin(), e.waiters.end(), [](const auto& w) { return !w.expired(); });
    }

    // The caller holds mutex_.
    void start()
    {
        if (!worker_.joinable() && !entries_.empty())
            worker_ = std::thread([this] {
                run();
                // SDL keeps its error text per thread and frees it only for
                // threads of its own making; ours would leave it behind.
                SDL_TLSCleanup();
            });
        changed_.notify_all();
    }

    void run()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            if (stopping_)
                return;
            // A sound someone waits for goes before those decoded ahead.
            auto next = std::find_if(entries_.begin(), entries_.end(), [](const auto& e) {
                return e.second.state == State::Queued && hasWaiters(e.second);
            });
            if (next == entries_.end())
                next = std::find_if(entries_.begin(), entries_.end(), [](const auto& e) {
                    return e.second.state == State::Queued && e.second.kept;
                });
            if (next == entries_.end()) {
                // A refusal is remembered, so the same file is not decoded
                // again at every press of a key.
                std::erase_if(entries_, [](const auto& e) {
                    return !e.second.kept && e.second.state != State::Refused && !hasWaiters(e.second);
                });
                changed_.wait(lock);
                continue;
            }
            const Key key = next->first;
            next->second.state = State::Pending;
            const FileStamp stamp = stampOf(QFileInfo(key.path));
            next->second.decoding = stamp;
            const quint64 generation = next->second.generation;
            cancel_.store(false);
            lock.unlock();
            auto pcm = std::make_shared<std::vector<Uint8>>();
            const int rc =
                sdlaudio::ensureOpen() ? decodeFile(key.path, key.kind, *pcm, &cancel_) : kDeviceUnavailable;
            lock.lock();
            const auto it = entries_.find(key);
            if (it == entries_.end() || it->second.state != State::Pending ||
                it->second.generation != generation)
                continue; // dropped or asked for again meanwhile
            Entry& e = it->second;
            if (rc != 0 && cancel_.load()) {
                // Given up for an entry that was dropped and taken up again.
                e.state = State::Queued;
                continue;
            }
            std::shared_ptr<const std::vector<Uint8>> done;
            if (rc == 0)
                done = std::move(pcm);
            for (const std::weak_ptr<Device>& w : e.waiters) {
                if (const auto device = w.lock())
                    deliver(*device, done, rc);
            }
            e.waiters.clear();
            e.stamp = stamp;
            e.failure = rc;
            e.pcm.reset();
            if (rc != 0) {
                e.state = State::Refused;
            } else if (e.kept && keptBytes() + qint64(done->size()) <= kKeptBytes) {
                e.state = State::Ready;
                e.pcm = std::move(done);
            } else {
                // Decoded again at each open, as if it had never been prepared.
                e.state = State::Failed;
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
    std::map<Key, Entry> entries_;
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
    if (info.size() > sdlaudio::kMaxFileBytes)
        return kPathFileAccessError;
    // Cheap refusals here; the decode itself never runs on the caller's
    // thread, which may be the window's.
    if (info.size() == 0 || (kind == MediaKind::Sequencer && info.size() > MidiLimits{}.maxFileBytes) ||
        !looksLike(path, kind))
        return kDeviceIoError;
    auto device = std::make_shared<Device>(channel);
    devices_.insert(alias, device);
    preparer_->request(path, kind, stampOf(info), device);
    return 0;
}

void SdlMediaBackend::play(const QString& alias, bool wait)
{
    // A synchronous caller waits through remainingMs(); nothing blocks here.
    (void)wait;
    const auto device = devices_.value(alias);
    if (!device)
        return;
    const std::lock_guard lock(device->mutex);
    if (device->state == Device::State::Ready)
        startLocked(*device);
    else if (device->state == Device::State::Decoding)
        device->wantPlay = true;
}

int SdlMediaBackend::remainingMs(const QString& alias) const
{
    const auto device = devices_.value(alias);
    return device ? remainingOf(*device) : 0;
}

void SdlMediaBackend::stop(const QString& alias)
{
    if (const auto device = devices_.value(alias))
        haltDevice(*device);
}

void SdlMediaBackend::close(const QString& alias)
{
    if (const auto device = devices_.take(alias)) {
        {
            const std::lock_guard lock(device->mutex);
            device->closed = true;
        }
        haltDevice(*device);
    }
}

bool SdlMediaBackend::playing(const QString& alias) const
{
    const auto device = devices_.value(alias);
    return device && playingDevice(*device);
}

int SdlMediaBackend::waitOpened(const QString& alias, int timeoutMs)
{
    const auto device = devices_.value(alias);
    return device ? waitSettled(*device, timeoutMs) : kDeviceIoError;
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
    if (!sounddecode::decodeWave(wavBytes, *pcm, deviceFormat()) || pcm->empty())
        return false;
    device_ = std::make_shared<Device>(channel_);
    {
        const std::lock_guard lock(device_->mutex);
        device_->wantPlay = true;
    }
    deliver(*device_, std::move(pcm), 0);
    const std::lock_guard lock(device_->mutex);
    return device_->playId != 0;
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
