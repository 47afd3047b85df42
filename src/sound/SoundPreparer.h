#pragma once
// The prepared sounds. Sound files are decoded into the device format on a
// thread of the preparer's own: those of the options ahead of time, kept for
// the opens that follow, and those of opens that found nothing prepared,
// delivered to their sounds first of all. An open never waits for a decode.
#include "sound/MediaBackend.h"

#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <memory>

namespace velodna {

struct MixerSound;

// What identifies the content of a file without reading it: a file written
// again after it was decoded is decoded again.
struct FileStamp {
    qint64 size = -1;
    qint64 modifiedMs = 0;
    bool operator==(const FileStamp&) const = default;
};

FileStamp stampOf(const QFileInfo& info);

class SoundPreparer {
  public:
    SoundPreparer();
    // Gives up a decode under way and waits for the thread to end.
    ~SoundPreparer();
    SoundPreparer(const SoundPreparer&) = delete;
    SoundPreparer& operator=(const SoundPreparer&) = delete;

    // Decodes these files in the background (those of a kind we play; others
    // are ignored) and keeps them. Each call replaces the set. A file
    // decoded before is decoded again only if it has changed.
    void prepare(const QStringList& paths);
    // The sound gets the decoded samples of path now if they are at hand, or
    // from the thread once decoded, before any file decoded ahead.
    void request(const QString& path, MediaKind kind, const FileStamp& stamp,
                 const std::shared_ptr<MixerSound>& sound);
    // Whether the decoded sound of path is ready.
    bool ready(const QString& path) const;

  private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace velodna
