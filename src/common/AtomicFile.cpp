/*
 * Saves files by writing a temporary one beside the target and renaming it into place, and reads
 * or moves files with checks on what kind of file a path leads to. A save resolves links first,
 * clears what dead writers left, then writes, syncs, closes and renames in that order. Failures
 * come back as a FileError carrying the caller's path, not the resolved one. The calls a test may
 * want to fail go through one shared table, which ScopedFileSystemCalls swaps for its lifetime;
 * the other system calls are made directly.
 */
#include "common/AtomicFile.h"

#include "common/Language.h"

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velodna {

namespace {

// Returned by reference, so that ScopedFileSystemCalls can assign to the table in use. Being a
// local static, it is filled on first use, whatever the order of static initialisation.
FileSystemCalls& calls()
{
    static FileSystemCalls installed = realFileSystemCalls();
    return installed;
}

QString systemText(int err)
{
    return systemErrorText(err);
}

FileError systemError(const QString& path, int err)
{
    return {path, systemText(err), err};
}

// What a path is when it is not a regular file, for the message.
std::optional<FileError> wrongKind(const QString& path, mode_t mode)
{
    if (S_ISREG(mode))
        return std::nullopt;
    if (S_ISDIR(mode))
        return FileError{path, QCoreApplication::translate("FileError", "is a folder, not a file"), EISDIR,
                         true};
    const char* why = S_ISFIFO(mode) ? QT_TRANSLATE_NOOP("FileError", "is a named pipe, not a regular file")
                      : S_ISCHR(mode) || S_ISBLK(mode)
                          ? QT_TRANSLATE_NOOP("FileError", "is a device, not a regular file")
                      : S_ISSOCK(mode) ? QT_TRANSLATE_NOOP("FileError", "is a socket, not a regular file")
                                       : QT_TRANSLATE_NOOP("FileError", "is not a regular file");
    return FileError{path, QCoreApplication::translate("FileError", why), 0, true};
}

// "a" gives ".", "/a" gives "/" and "/b/a" gives "/b", so the result can always be opened as a
// folder.
QByteArray folderOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    return slash == 0 ? QByteArrayLiteral("/") : path.left(slash);
}

QByteArray baseOf(const QByteArray& path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

// Follows symbolic links to the file that is really written. A link to
// nothing yet gives the name it points at, which the save then creates.
int resolveLinks(QByteArray path, QByteArray& target)
{
    // The bound ends a circle of links: a to b to a runs out of hops and gives ELOOP.
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st {};
        if (::lstat(path.constData(), &st) != 0) {
            if (errno != ENOENT)
                return errno;
            target = path;
            return 0;
        }
        if (!S_ISLNK(st.st_mode)) {
            target = path;
            return 0;
        }
        QByteArray link(PATH_MAX, Qt::Uninitialized);
        const ssize_t n = ::readlink(path.constData(), link.data(), size_t(link.size()));
        if (n < 0)
            return errno;
        // readlink cuts a long target silently, so a completely filled buffer cannot be told from
        // a cut one and counts as too long.
        if (n >= link.size())
            return ENAMETOOLONG;
        link.truncate(n);
        // A relative link counts from the folder that holds it, not from the working directory:
        // /b/x pointing to ../c/y becomes /b/../c/y.
        path = link.startsWith('/') ? link : folderOf(path) + '/' + link;
    }
    return ELOOP;
}

// The long part of a temporary name is ours; the target's name is cut so the
// whole stays within a file system's 255 bytes.
constexpr qsizetype kMaxBaseBytes = 200;
const QByteArray kTemporaryMark = QByteArrayLiteral(".velodna-save-");

// At most 200 bytes of name and 14 of mark; a ten-digit process id, the dash and six random
// characters bring the whole to 231. removeLeftovers finds files by this same prefix, so both must
// build it here.
QByteArray temporaryPrefix(const QByteArray& base)
{
    return base.left(kMaxBaseBytes) + kTemporaryMark;
}

QByteArray randomPart()
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray r(6, Qt::Uninitialized);
    for (char& c : r)
        c = alphabet[QRandomGenerator::global()->bounded(int(sizeof alphabet - 1))];
    return r;
}

// "<pid>-<six letters or digits>": the writer's process id, or -1.
qint64 writerOf(const QByteArray& rest)
{
    const qsizetype dash = rest.indexOf('-');
    // For "4321-aB3xY9" the dash is at 4 and 11 - 4 - 1 = 6, so the length fits and 4321 is the
    // writer. Whatever differs from this form is not taken for one of our files.
    if (dash <= 0 || rest.size() - dash - 1 != 6)
        return -1;
    for (qsizetype i = 0; i < rest.size(); ++i) {
        if (i == dash)
            continue;
        const char c = rest[i];
        const bool digit = c >= '0' && c <= '9';
        if (i < dash ? !digit : !(digit || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
            return -1;
    }
    bool ok = false;
    const qint64 pid = rest.left(dash).toLongLong(&ok);
    return ok && pid > 0 ? pid : -1;
}

// Removes what a killed save of base left in folder: our temporary names
// only, regular files of this user only, and only when their writer is gone.
void removeLeftovers(const QByteArray& folder, const QByteArray& base)
{
    // Clearing up is a courtesy to the save: a folder that cannot be listed is passed over without
    // an error.
    DIR* dir = ::opendir(folder.constData());
    if (!dir)
        return;
    const QByteArray prefix = temporaryPrefix(base);
    const pid_t self = ::getpid();
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (!name.startsWith(prefix))
            continue;
        const qint64 pid = writerOf(name.mid(prefix.size()));
        // Our own id may belong to another save still under way in this process. An id above
        // INT_MAX would change its value in the cast to pid_t.
        if (pid <= 0 || pid == self || pid > INT_MAX)
            continue;
        // Signal 0 is not delivered, it only asks whether the process exists. EPERM means it does,
        // under another user, so ESRCH alone counts as gone.
        if (::kill(pid_t(pid), 0) == 0 || errno != ESRCH)
            continue;
        struct stat st {};
        // Looked up through the open folder and without following links, so that a link bearing
        // such a name is seen as a link and kept.
        if (::fstatat(::dirfd(dir), name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISREG(st.st_mode) && st.st_uid == ::geteuid())
            ::unlinkat(::dirfd(dir), name.constData(), 0);
    }
    ::closedir(dir);
}

int syncFolder(const QByteArray& folder)
{
    FileSystemCalls& sys = calls();
    const int fd = sys.open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0)
        return errno;
    // errno is taken before the close, which may change it.
    int err = sys.fsync(fd) == 0 ? 0 : errno;
    sys.close(fd);
    // Some file systems cannot sync a folder at all; the rename stands.
    if (err == EINVAL || err == ENOTSUP)
        err = 0;
    return err;
}

} // namespace

QString FileError::text() const
{
    return QStringLiteral("%1: %2").arg(path, reason);
}

QString FileError::text(const QString& doing) const
{
    return wrongKind ? text() : QStringLiteral("%1: %2: %3").arg(path, doing, reason);
}

FileSystemCalls realFileSystemCalls()
{
    return {
        [](const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); },
        [](int fd, const void* data, size_t size) { return ::write(fd, data, size); },
        [](int fd) { return ::fsync(fd); },
        [](int fd) { return ::close(fd); },
        [](const char* from, const char* to) { return ::rename(from, to); },
        [](const char* from, const char* to) {
            // The kernel checks and renames in one step, so no file can appear at the new name
            // between the two.
            return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
        },
    };
}

// The table in use is copied before it is replaced. Nested objects must therefore end in reverse
// order, and a call left empty becomes the real one, not the one an outer object installed.
ScopedFileSystemCalls::ScopedFileSystemCalls(FileSystemCalls replacement) : previous_(calls())
{
    FileSystemCalls real = realFileSystemCalls();
    calls() = {replacement.open ? replacement.open : real.open,
               replacement.write ? replacement.write : real.write,
               replacement.fsync ? replacement.fsync : real.fsync,
               replacement.close ? replacement.close : real.close,
               replacement.rename ? replacement.rename : real.rename,
               replacement.renameNoReplace ? replacement.renameNoReplace : real.renameNoReplace};
}

ScopedFileSystemCalls::~ScopedFileSystemCalls()
{
    calls() = previous_;
}

QString temporaryNameFor(const QString& target, qint64 pid, const QString& random)
{
    const QByteArray native = QFile::encodeName(target);
    // A bare name stays bare, without "./": "a.txt" for process 12 gives "a.txt.velodna-save-12-"
    // and the random part. That part must be six ASCII letters or digits, or writerOf will not
    // recognise the file later.
    const QByteArray folder = native.contains('/') ? folderOf(native) + '/' : QByteArray();
    return QFile::decodeName(folder + temporaryPrefix(baseOf(native)) + QByteArray::number(pid) + '-' +
                             random.toLatin1());
}

std::optional<FileError> writeFileAtomically(const QString& path, const QByteArray& bytes)
{
    FileSystemCalls& sys = calls();
    QByteArray target;
    if (const int err = resolveLinks(QFile::encodeName(path), target))
        return systemError(path, err);

    struct stat old {};
    const bool replacing = ::stat(target.constData(), &old) == 0;
    if (replacing) {
        if (auto wrong = wrongKind(path, old.st_mode))
            return wrong;
    } else if (errno != ENOENT) {
        return systemError(path, errno);
    }

    const QByteArray folder = folderOf(target);
    const QByteArray base = baseOf(target);
    removeLeftovers(folder, base);

    QByteArray temporary;
    int fd = -1;
    // O_EXCL makes the open fail with EEXIST on a taken name, and only then is another tried. The
    // file lies in the target's own folder because rename cannot cross file systems.
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temporary =
            folder + '/' + temporaryPrefix(base) + QByteArray::number(::getpid()) + '-' + randomPart();
        fd = sys.open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0 && errno != EEXIST)
            return systemError(path, errno);
    }
    if (fd < 0)
        return systemError(path, EEXIST);

    // Takes the error by value, as the close and unlink here may overwrite errno.
    auto abandon = [&](int err) {
        if (fd >= 0)
            sys.close(fd);
        ::unlink(temporary.constData());
        return systemError(path, err);
    };

    if (replacing) {
        // The mask drops the file type and keeps the permissions: 0100640 becomes 0640. Unlike the
        // mode given to open, fchmod is not cut by the umask.
        if (::fchmod(fd, old.st_mode & 07777) != 0)
            return abandon(errno);
        // Run as root on someone else's file, the file stays theirs; a user
        // cannot give a file away, and need not.
        if (::geteuid() == 0 && (old.st_uid != 0 || old.st_gid != 0))
            (void)::fchown(fd, old.st_uid, old.st_gid);
    }

    const char* data = bytes.constData();
    size_t left = size_t(bytes.size());
    while (left > 0) {
        // A write may take only part: of 10000 bytes it may accept 4096, and the next round offers
        // the other 5904.
        const ssize_t n = sys.write(fd, data, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return abandon(errno);
        }
        // No progress and no error would loop for ever, so it is reported as an input/output
        // error.
        if (n == 0)
            return abandon(EIO);
        data += n;
        left -= size_t(n);
    }
    // The data must be on disk before the rename; otherwise a power cut could leave the new name
    // on a file without its contents.
    if (sys.fsync(fd) != 0)
        return abandon(errno);
    const int closing = sys.close(fd);
    // Cleared even when the close failed, so that abandon does not close a number that may already
    // belong to another file.
    fd = -1;
    if (closing != 0)
        return abandon(errno);
    if (sys.rename(temporary.constData(), target.constData()) != 0)
        return abandon(errno);
    // From here the new file is in place and the temporary name is gone, so there is nothing to
    // abandon; an error says only that the folder could not be synced.
    if (const int err = syncFolder(folder))
        return systemError(path, err);
    return std::nullopt;
}

std::variant<QString, FileError> prepareReplacement(const QString& path)
{
    QByteArray target;
    if (const int err = resolveLinks(QFile::encodeName(path), target))
        return systemError(path, err);
    removeLeftovers(folderOf(target), baseOf(target));
    // The caller must build its temporary name from this result, not from path, or a linked file's
    // temporary could land in another folder.
    return QFile::decodeName(target);
}

std::optional<FileError> refuseNonRegular(const QString& path, PathUse use)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) == 0)
        return wrongKind(path, st.st_mode);
    // stat follows links, so a link to nothing also gives ENOENT and is accepted for writing.
    if (errno == ENOENT && use == PathUse::Write)
        return std::nullopt;
    return systemError(path, errno);
}

std::variant<FileContents, FileError> readRegularFile(const QString& path, qint64 maxBytes)
{
    // O_NONBLOCK keeps a named pipe from hanging the open; reading a regular
    // file is not changed by it.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return systemError(path, errno);
    // The error is built before this runs, so errno is read before the close.
    auto failed = [&](FileError e) {
        ::close(fd);
        return e;
    };
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return failed(systemError(path, errno));
    if (auto wrong = wrongKind(path, st.st_mode))
        return failed(*wrong);

    FileContents contents;
    contents.size = st.st_size;
    // A file of 5000 bytes read with a limit of 4096 gives 4096 bytes and size 5000; comparing the
    // two tells the caller that it was cut.
    const qint64 toRead = std::min<qint64>(st.st_size, maxBytes);
    contents.bytes.resize(toRead);
    qint64 got = 0;
    while (got < toRead) {
        const ssize_t n = ::read(fd, contents.bytes.data() + got, size_t(toRead - got));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return failed(systemError(path, errno));
        }
        if (n == 0)
            break; // it shrank since fstat
        got += n;
    }
    // Drops the unfilled tail when the file ended early.
    contents.bytes.truncate(got);
    ::close(fd);
    return contents;
}

std::variant<QString, FileError> moveAside(const QString& path, const QString& suffix)
{
    const QByteArray from = QFile::encodeName(path);
    for (int n = 1; n < 1000; ++n) {
        // For "a.ini" and ".bad" the names tried are "a.ini.bad", "a.ini.bad-2" and on to
        // "a.ini.bad-999".
        const QString name = n == 1 ? path + suffix : QStringLiteral("%1%2-%3").arg(path, suffix).arg(n);
        const QByteArray to = QFile::encodeName(name);
        if (calls().renameNoReplace(from.constData(), to.constData()) == 0) {
            (void)syncFolder(folderOf(to));
            return name;
        }
        int err = errno;
        if (err == EINVAL || err == ENOSYS) {
            // A file system without a renaming that refuses to replace: a
            // second name that cannot replace either, then the first goes.
            if (::link(from.constData(), to.constData()) == 0) {
                ::unlink(from.constData());
                (void)syncFolder(folderOf(to));
                return name;
            }
            // The link's own error now decides: EEXIST moves on to the next name, as for the
            // rename.
            err = errno;
        }
        if (err != EEXIST)
            return systemError(path, err);
    }
    return systemError(path, EEXIST);
}

} // namespace velodna
