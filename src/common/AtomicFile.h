#pragma once
// The one way files are written and the one way a path given by the user is
// read, for the program and its tools alike.
//
// writeFileAtomically puts the bytes in a temporary file beside the target,
// checks every write, syncs the file, renames it over the target and syncs the
// folder. Until the rename the old file is untouched, so a full disk, a failed
// sync or a kill mid-save leaves it byte for byte as it was; the failure comes
// back naming the file and the system's reason.
#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>
#include <sys/types.h>
#include <variant>

namespace velodna {

struct FileError {
    QString path;           // the file as the caller named it
    QString reason;         // the system's text for error, or what is wrong with the path
    int error = 0;          // errno; 0 when the path is of the wrong kind
    bool wrongKind = false; // a folder, a pipe, a device: reason says which
    // "path: reason"
    QString text() const;
    // "path: doing: reason" for the system's failures ("cannot write"), and
    // "path: reason" for a path of the wrong kind, which says it all.
    QString text(const QString& doing) const;
};

// Replaces path with bytes. A symbolic link is followed, and the target is
// replaced beside itself, so a linked file stays linked. The target keeps its
// permission bits (and, run as root, its owner); a new file gets 0666 less the
// umask. A target that exists but is no regular file (a folder, a pipe, a
// device) is refused without being opened. Temporary files of ours left by a
// save that was killed are removed on the way, those of live writers kept.
std::optional<FileError> writeFileAtomically(const QString& path, const QByteArray& bytes);

// The name writeFileAtomically gives the temporary file for target, written
// by process pid; the last part is random.
QString temporaryNameFor(const QString& target, qint64 pid, const QString& random);

// For a writer that streams into a temporary file of its own (named by
// temporaryNameFor) and renames it into place: the file a write of path
// really replaces, links followed as writeFileAtomically follows them. On the
// way, the temporary files for it that killed writers left are removed.
std::variant<QString, FileError> prepareReplacement(const QString& path);

// Whether path can be read as a file (must exist) or written as one (may be
// missing, or a link to nothing yet). Only stat is used, so a pipe or a device
// is refused without being opened.
enum class PathUse { Read, Write };
std::optional<FileError> refuseNonRegular(const QString& path, PathUse use);

struct FileContents {
    QByteArray bytes; // at most maxBytes of the file
    qint64 size = 0;  // the file's size when opened
};
// Reads up to maxBytes of a regular file (following links). The open never
// blocks: a pipe or a device is refused with a reason, as is a folder. A
// missing file is an error with error == ENOENT.
std::variant<FileContents, FileError> readRegularFile(const QString& path, qint64 maxBytes);

// Renames path itself (a link, not its target) to path + suffix, or, when
// that name is taken, path + suffix + "-2", "-3" and so on; never replaces a
// file. Returns the new name.
std::variant<QString, FileError> moveAside(const QString& path, const QString& suffix);

// The system calls writeFileAtomically and moveAside make, so tests can make any of them
// fail; a call left empty is the real one. The program never changes them.
struct FileSystemCalls {
    std::function<int(const char* path, int flags, mode_t mode)> open = {};
    std::function<ssize_t(int fd, const void* data, size_t size)> write = {};
    std::function<int(int fd)> fsync = {};
    std::function<int(int fd)> close = {};
    std::function<int(const char* from, const char* to)> rename = {};
    // rename that fails with EEXIST rather than replace (moveAside).
    std::function<int(const char* from, const char* to)> renameNoReplace = {};
};
FileSystemCalls realFileSystemCalls();

// Installs calls for the lifetime of the object; the real ones come back after.
class ScopedFileSystemCalls {
  public:
    explicit ScopedFileSystemCalls(FileSystemCalls calls);
    ~ScopedFileSystemCalls();
    ScopedFileSystemCalls(const ScopedFileSystemCalls&) = delete;
    ScopedFileSystemCalls& operator=(const ScopedFileSystemCalls&) = delete;

  private:
    FileSystemCalls previous_;
};

} // namespace velodna
