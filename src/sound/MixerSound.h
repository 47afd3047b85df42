#pragma once
// One sound opened on a mixer channel of the audio device
// (sound/SdlAudioDevice.h). Its samples are delivered once, by the
// preparer's thread or by the caller itself; a play asked for before then
// starts as they arrive. Its state is shared with that thread, hence the lock.
#include <QElapsedTimer>
#include <QtGlobal>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace velodna {

struct MixerSound {
    enum class State { Decoding, Ready, Failed };

    explicit MixerSound(int ch) : channel(ch) {}
    ~MixerSound();
    MixerSound(const MixerSound&) = delete;
    MixerSound& operator=(const MixerSound&) = delete;

    // Hands over the decoded samples, or the failure code when pcm is null
    // or empty; only the first delivery counts.
    void deliver(std::shared_ptr<const std::vector<unsigned char>> pcm, int failure);
    // Starts the sound once it is ready (at once if it is).
    void play();
    // Stops it; a synchronous wait for it is over.
    void halt();
    bool playing() const;
    // How long a synchronous play of the sound still holds its caller.
    int remainingMs() const;
    // Blocks until the sound has been decoded; its open's result.
    int waitSettled(int timeoutMs);
    // The speech channel's blocking wait: speech plays on its own thread's
    // terms, never from the window thread's synchronous plays.
    void waitForEnd(qint64 timeoutMs) const;

    const int channel;
    mutable std::mutex mutex;
    std::condition_variable settled;
    State state = State::Decoding;
    int failure = 0;
    std::shared_ptr<const std::vector<unsigned char>> pcm;
    qint64 durationMs = 0;
    quint64 playId = 0;
    // A play asked for while the sound was still being decoded.
    bool wantPlay = false;
    // Stopped or closed: a synchronous wait for it is over.
    bool ended = false;
    bool closed = false;
    QElapsedTimer started;
    mutable qint64 endSeenMs = -1;

  private:
    // The caller holds mutex.
    void startLocked();
};

} // namespace velodna
