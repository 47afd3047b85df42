#pragma once
// The files of a transit feed, from a folder or a zip archive, read whole into
// memory. Nothing is ever extracted to disk; each file's size is checked
// before it is read.
#include <QByteArray>
#include <QHash>
#include <QString>
#include <memory>

namespace velodna {

// Far above the largest table of a city-wide feed, far below what would
// hurt: a lying or hostile archive cannot make the reader allocate more.
inline constexpr qint64 kMaxFeedFileBytes = 64LL * 1024 * 1024;
// All the tables the import reads, together: the feed is refused before any
// is read when their sizes add up to more, which bounds the import's memory
// (about three times the tables' bytes at most, docs/performance.md).
inline constexpr qint64 kMaxFeedBytes = 128LL * 1024 * 1024;

struct FeedRead {
    QByteArray bytes;
    QString error; // set: the file could not be read; bytes are empty
    bool ok() const { return error.isEmpty(); }
};

class FeedFiles {
  public:
    virtual ~FeedFiles() = default;
    // name is a plain file name such as "stops.txt".
    virtual bool contains(const QString& name) const = 0;
    // The file's size as the folder or the archive gives it, before it is
    // read; -1 when missing or not known. read() still checks the bytes.
    virtual qint64 size(const QString& name) const = 0;
    virtual FeedRead read(const QString& name) const = 0;
};

// A feed held in memory, for tests and for callers that have the bytes.
class MemoryFeedFiles final : public FeedFiles {
  public:
    void add(const QString& name, const QByteArray& bytes) { files_.insert(name, bytes); }
    bool contains(const QString& name) const override { return files_.contains(name); }
    qint64 size(const QString& name) const override
    {
        const auto it = files_.constFind(name);
        return it == files_.cend() ? -1 : it->size();
    }
    FeedRead read(const QString& name) const override;

  private:
    QHash<QString, QByteArray> files_;
};

struct FeedOpen {
    std::unique_ptr<FeedFiles> files;
    QString error; // set when files is null
};

// A folder, or a zip archive (anything that is not a folder). An archive is
// refused as a whole when any entry's name is absolute, holds a backslash or
// a ".." step, since such a name tries to leave the feed's folder. The
// feed's tables may sit at the archive's top level or in one folder.
FeedOpen openFeed(const QString& path);

// True when an archive entry name stays inside its folder.
bool isSafeEntryName(const QString& name);

} // namespace velodna
