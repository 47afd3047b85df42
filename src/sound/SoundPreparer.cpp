#include "sound/SoundPreparer.h"

#include "common/FailureCode.h"
#include "sound/MixerSound.h"
#include "sound/SdlAudioDevice.h"
#include "sound/SoundChannels.h"

#include <QDateTime>

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace velodna {

FileStamp stampOf(const QFileInfo& info)
{
    return {info.size(), info.lastModified().toMSecsSinceEpoch()};
}

class SoundPreparer::Impl {
  public:
    ~Impl()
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

    // The sound gets the decoded samples of path now if they are at hand, or
    // from the thread once decoded.
    void request(const QString& path, MediaKind kind, const FileStamp& stamp,
                 const std::shared_ptr<MixerSound>& sound)
    {
        std::unique_lock lock(mutex_);
        Entry& e = entries_[Key{QFileInfo(path).absoluteFilePath(), kind}];
        if (e.state == State::Ready && e.stamp == stamp) {
            auto pcm = e.pcm;
            lock.unlock();
            sound->deliver(std::move(pcm), 0);
            return;
        }
        if (e.state == State::Refused && e.stamp == stamp) {
            const int failure = e.failure;
            lock.unlock();
            sound->deliver(nullptr, failure);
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
        std::erase_if(e.waiters, [](const std::weak_ptr<MixerSound>& w) { return w.expired(); });
        e.waiters.push_back(sound);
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
        // decoded for the sounds that wait for them.
        bool kept = false;
        std::shared_ptr<const std::vector<unsigned char>> pcm;
        std::vector<std::weak_ptr<MixerSound>> waiters;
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
            auto pcm = std::make_shared<std::vector<unsigned char>>();
            const int rc = sdlaudio::ensureOpen() ? sdlaudio::decodeFile(key.path, key.kind, *pcm, &cancel_)
                                                  : kDeviceUnavailable;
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
            std::shared_ptr<const std::vector<unsigned char>> done;
            if (rc == 0)
                done = std::move(pcm);
            for (const std::weak_ptr<MixerSound>& w : e.waiters) {
                if (const auto sound = w.lock())
                    sound->deliver(done, rc);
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

SoundPreparer::SoundPreparer() : impl_(std::make_unique<Impl>()) {}

SoundPreparer::~SoundPreparer() = default;

void SoundPreparer::prepare(const QStringList& paths)
{
    impl_->prepare(paths);
}

void SoundPreparer::request(const QString& path, MediaKind kind, const FileStamp& stamp,
                            const std::shared_ptr<MixerSound>& sound)
{
    impl_->request(path, kind, stamp, sound);
}

bool SoundPreparer::ready(const QString& path) const
{
    return impl_->ready(path);
}

} // namespace velodna
