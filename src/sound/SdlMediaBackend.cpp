/*
 * Maps each alias to one sound object and to a mixer channel that stays the alias's own. An open
 * closes the alias's previous sound, checks the file cheaply, then hands a fresh sound to the
 * preparer and returns 0 before the decode's outcome is known, which waitOpened() reports. The
 * other calls look the sound up by alias, and an alias without one counts as silent.
 */
#include "sound/SdlMediaBackend.h"

#include "common/FailureCode.h"
#include "sound/MidiScan.h"
#include "sound/MixerSound.h"
#include "sound/SdlAudioDevice.h"
#include "sound/SoundPreparer.h"

#include <QFile>
#include <QFileInfo>

namespace velodna {

namespace {

// Only a glance at the start of a file: one that is plainly not of its kind
// is refused by the open itself.
bool looksLike(const QString& path, MediaKind kind)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(12);
    // A wave file needs all 12 bytes, with "WAVE" at offset 8 behind the RIFF tag and size. MPEG
    // has no signature tested here, so any readable byte passes.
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

SdlMediaBackend::SdlMediaBackend() : preparer_(std::make_unique<SoundPreparer>()) {}

SdlMediaBackend::~SdlMediaBackend()
{
    sounds_.clear();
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
    // Reserved channels are never handed out twice, so without this lookup each open of such an
    // alias would use up another one.
    if (const auto it = channels_.constFind(alias); it != channels_.constEnd())
        return it.value();
    int channel = -1;
    for (int n = 1; n <= 4; ++n) {
        // An alias ending in "S3" gets channel 2; one ending in "S12" matches no suffix and gets a
        // reserved channel.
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
    // Closing comes before the checks, so a refused open still ends the old sound and leaves the
    // alias empty.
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
    auto sound = std::make_shared<MixerSound>(channel);
    sounds_.insert(alias, sound);
    preparer_->request(path, kind, stampOf(info), sound);
    return 0;
}

void SdlMediaBackend::play(const QString& alias, bool wait)
{
    // A synchronous caller waits through remainingMs(); nothing blocks here.
    (void)wait;
    const auto sound = sounds_.value(alias);
    if (!sound)
        return;
    sound->play();
}

int SdlMediaBackend::remainingMs(const QString& alias) const
{
    // The 0 for an unknown alias ends SoundChannels' wait loop at once.
    const auto sound = sounds_.value(alias);
    return sound ? sound->remainingMs() : 0;
}

void SdlMediaBackend::stop(const QString& alias)
{
    if (const auto sound = sounds_.value(alias))
        sound->halt();
}

void SdlMediaBackend::close(const QString& alias)
{
    if (const auto sound = sounds_.take(alias)) {
        {
            // The sound is shared with the preparer, whose thread may still be decoding for it, so
            // the flag changes under the sound's mutex.
            const std::lock_guard lock(sound->mutex);
            sound->closed = true;
        }
        sound->halt();
    }
}

bool SdlMediaBackend::playing(const QString& alias) const
{
    const auto sound = sounds_.value(alias);
    return sound && sound->playing();
}

int SdlMediaBackend::waitOpened(const QString& alias, int timeoutMs)
{
    const auto sound = sounds_.value(alias);
    return sound ? sound->waitSettled(timeoutMs) : kDeviceIoError;
}

} // namespace velodna
