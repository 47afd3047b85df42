// Writing a file: every failing step leaves the old file byte for byte,
// links stay links, and only our own leftovers are cleaned up.
#include "common/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace velodna;

namespace {

// Gives a marker for a file that cannot be opened, so a missing file never compares equal to an
// expected empty one, as with new.csv below.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// The ASSERTs return from this helper only; the calling test records the failure and runs on. The
// bytes reach the file when f is destroyed at the return.
void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

QStringList entries(const QString& folder)
{
    // Hidden and System are needed for the listing to show dot files, pipes and links to nothing,
    // so no stray entry escapes a comparison.
    QStringList names =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    // Sorted case-sensitively, so capitals come first: VelodnaDar4.in4 stands before new.csv in
    // the expected lists.
    names.sort();
    return names;
}

mode_t modeOf(const QString& path)
{
    // lstat, not stat: a link reports its own type, which the S_ISLNK checks rely on. The type
    // bits stay in the result, so callers mask with 07777 to compare permissions.
    struct stat st {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0);
    return st.st_mode;
}

// A call that fails with err as the system's would.
template <class R, class... A> std::function<R(A...)> failing(int err)
{
    // The arguments are ignored and the real call is never made; errno is set just before the
    // return, where the caller looks for the reason.
    return [err](A...) -> R {
        errno = err;
        return R(-1);
    };
}

// The id of a process that has ended and been reaped.
pid_t endedProcess()
{
    // The child leaves by _exit, so it runs none of the test program's exit handlers. Without the
    // waitpid it would stay a zombie, whose id still counts as existing.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

// Each test gets a folder of its own, removed with the fixture. file() without a name is the path
// most tests save to.
struct AtomicWrite : ::testing::Test {
    QTemporaryDir dir;
    QString file(const QString& name = QStringLiteral("VelodnaDar4.in4")) const { return dir.filePath(name); }
};

} // namespace

TEST_F(AtomicWrite, ReplacesTheFileWithItsModeAndMakesANewOneWithTheUmasks)
{
    writeAll(file(), "old bytes");
    ASSERT_EQ(::chmod(QFile::encodeName(file()).constData(), 0640), 0);
    // Writes that take a byte at a time, and one cut short by a signal, are
    // carried on to the end.
    int calls = 0;
    // Only write is replaced. The 17 bytes need 18 calls: one byte, one EINTR, then 16 more bytes.
    // A writer that took a short count for the end, or EINTR for a failure, would not get through.
    ScopedFileSystemCalls seam({.write = [&calls](int fd, const void* data, size_t) -> ssize_t {
        if (++calls == 2) {
            errno = EINTR;
            return -1;
        }
        return ::write(fd, data, 1);
    }});
    EXPECT_EQ(writeFileAtomically(file(), "new bytes, longer"), std::nullopt);
    EXPECT_EQ(readAll(file()), "new bytes, longer");
    EXPECT_EQ(modeOf(file()) & 07777, 0640u);

    // The umask belongs to the whole process, so it is put back straight after the save. A new
    // file's usual 0666 without the bits of 027 gives the 0640 expected below.
    const mode_t previous = ::umask(027);
    EXPECT_EQ(writeFileAtomically(file(QStringLiteral("new.csv")), ""), std::nullopt);
    ::umask(previous);
    EXPECT_EQ(modeOf(file(QStringLiteral("new.csv"))) & 07777, 0640u);
    EXPECT_EQ(readAll(file(QStringLiteral("new.csv"))), "");
    // The full listing shows that neither save left its temporary file behind.
    EXPECT_EQ(entries(dir.path()),
              (QStringList{QStringLiteral("VelodnaDar4.in4"), QStringLiteral("new.csv")}));
}

TEST_F(AtomicWrite, AnyFailedStepKeepsTheOldFileAndSaysWhichFileAndWhy)
{
    using Write = ssize_t(int, const void*, size_t);
    // One failing step: calls replaces a single system call, and error is the errno the save must
    // hand back.
    struct Case {
        const char* what;
        FileSystemCalls calls;
        int error;
    };
    // Captured by reference in the table below, so it is declared first and set back to 0 before
    // each case.
    int writes = 0;
    const Case cases[] = {
        {"no room for the temporary file", {.open = failing<int, const char*, int, mode_t>(ENOSPC)}, ENOSPC},
        {"full disk at the first write",
         {.write = failing<ssize_t, int, const void*, size_t>(ENOSPC)},
         ENOSPC},
        {"full disk after part was written",
         {.write = std::function<Write>([&writes](int fd, const void* data, size_t size) -> ssize_t {
              // The first call really writes 3 of the 4096 bytes and the second fails, so the
              // temporary file already has contents when the save gives up.
              if (writes++ == 0)
                  return ::write(fd, data, std::min<size_t>(size, 3));
              errno = ENOSPC;
              return -1;
          })},
         ENOSPC},
        {"sync fails", {.fsync = failing<int, int>(EIO)}, EIO},
        {"close reports a lost write", {.close = failing<int, int>(EDQUOT)}, EDQUOT},
        {"rename fails", {.rename = failing<int, const char*, const char*>(EXDEV)}, EXDEV},
    };
    writeAll(file(), "the settings a user had");
    for (const Case& c : cases) {
        writes = 0;
        // Declared outside the block so that the result outlives the seam, which ends before the
        // checks and before the next case sets up its own.
        std::optional<FileError> e;
        {
            ScopedFileSystemCalls seam(c.calls);
            e = writeFileAtomically(file(), QByteArray(4096, 'x'));
        }
        ASSERT_TRUE(e.has_value()) << c.what;
        EXPECT_EQ(e->error, c.error) << c.what;
        EXPECT_EQ(e->text(), file() + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(c.error)))
            << c.what;
        EXPECT_EQ(readAll(file()), "the settings a user had") << c.what;
        // Only the old file may be listed: a failed save has to remove its temporary file too,
        // whichever step failed.
        EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("VelodnaDar4.in4")}) << c.what;
    }
}

TEST_F(AtomicWrite, ALinkStaysALinkAndItsTargetIsReplacedBesideItself)
{
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("dotfiles")));
    const QString target = file(QStringLiteral("dotfiles/VelodnaDar4.in4"));
    writeAll(target, "old");
    // The link's text is relative, so it must be resolved from the folder holding the link, not
    // from the test's working directory.
    ASSERT_EQ(::symlink("dotfiles/VelodnaDar4.in4", QFile::encodeName(file()).constData()), 0);
    // Notes each path opened and passes the call on, so the save itself runs for real.
    QStringList opened;
    ScopedFileSystemCalls seam({.open = [&opened](const char* path, int flags, mode_t mode) {
        opened << QFile::decodeName(path);
        return ::open(path, flags, mode);
    }});
    EXPECT_EQ(writeFileAtomically(file(), "new"), std::nullopt);
    // A rename onto the link's own path would have left a regular file here.
    EXPECT_TRUE(S_ISLNK(modeOf(file())));
    EXPECT_EQ(readAll(target), "new");
    ASSERT_FALSE(opened.isEmpty());
    // The first file opened is the temporary one. It must lie in dotfiles, beside the target,
    // because rename cannot cross file systems and a link may point to another one.
    EXPECT_TRUE(opened[0].startsWith(dir.filePath(QStringLiteral("dotfiles/VelodnaDar4.in4."))))
        << opened[0].toStdString();

    // A link to nothing yet makes the file it names.
    ASSERT_EQ(
        ::symlink("dotfiles/later.csv", QFile::encodeName(file(QStringLiteral("later.csv"))).constData()), 0);
    EXPECT_EQ(writeFileAtomically(file(QStringLiteral("later.csv")), "made"), std::nullopt);
    EXPECT_EQ(readAll(file(QStringLiteral("dotfiles/later.csv"))), "made");
    EXPECT_TRUE(S_ISLNK(modeOf(file(QStringLiteral("later.csv")))));
}

TEST_F(AtomicWrite, WhatIsNoRegularFileIsRefusedWithoutBeingOpened)
{
    ASSERT_EQ(::mkfifo(QFile::encodeName(file(QStringLiteral("pipe"))).constData(), 0600), 0);
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    // Opening is counted because it can already do harm: a pipe opened for writing blocks until a
    // reader comes.
    int opens = 0;
    ScopedFileSystemCalls seam({.open = [&opens](const char* path, int flags, mode_t mode) {
        ++opens;
        return ::open(path, flags, mode);
    }});
    const struct {
        QString path;
        const char* reason;
    } cases[] = {
        {file(QStringLiteral("pipe")), "is a named pipe, not a regular file"},
        {file(QStringLiteral("folder")), "is a folder, not a file"},
        {QStringLiteral("/dev/null"), "is a device, not a regular file"},
    };
    for (const auto& c : cases) {
        const std::optional<FileError> e = writeFileAtomically(c.path, "x");
        ASSERT_TRUE(e.has_value()) << c.path.toStdString();
        EXPECT_EQ(e->reason, QLatin1String(c.reason));
        // The check on its own must give the same reason as the save, so a caller can refuse an
        // output path before it has anything to write.
        const std::optional<FileError> asOutput = refuseNonRegular(c.path, PathUse::Write);
        ASSERT_TRUE(asOutput.has_value());
        EXPECT_EQ(asOutput->reason, QLatin1String(c.reason));
    }
    EXPECT_EQ(opens, 0);
    EXPECT_TRUE(S_ISFIFO(modeOf(file(QStringLiteral("pipe")))));
    // A path with nothing there is fine to write, since the save will make it, but reading it
    // fails with ENOENT.
    EXPECT_EQ(refuseNonRegular(file(QStringLiteral("not-yet")), PathUse::Write), std::nullopt);
    ASSERT_TRUE(refuseNonRegular(file(QStringLiteral("not-yet")), PathUse::Read).has_value());
    EXPECT_EQ(refuseNonRegular(file(QStringLiteral("not-yet")), PathUse::Read)->error, ENOENT);
}

TEST_F(AtomicWrite, LeftoversOfAKilledSaveGoAndNothingElseDoes)
{
    const pid_t ended = endedProcess();
    const QString aLeftover = temporaryNameFor(file(), ended, QStringLiteral("AbC123"));
    // Each name misses one condition for removal: a writer that is gone, this very file's name, or
    // the exact pattern, where AbC12 is one character short. The parent process serves as a live
    // writer.
    const QStringList kept = {
        temporaryNameFor(file(), ::getppid(), QStringLiteral("AbC123")), // its writer is alive
        temporaryNameFor(file(QStringLiteral("other.in4")), ended,
                         QStringLiteral("AbC123")),               // another file's
        temporaryNameFor(file(), ended, QStringLiteral("AbC12")), // not our pattern
        file(QStringLiteral("VelodnaDar4.in4.AbC123")),           // not ours
        file(QStringLiteral("VelodnaDar4.in4.bak")),
    };
    for (const QString& name : kept + QStringList{aLeftover})
        writeAll(name, "leftover");
    // Of our pattern with its writer gone, but no regular file.
    ASSERT_TRUE(QDir().mkdir(temporaryNameFor(file(), ended, QStringLiteral("Folder"))));
    // Folder and Linked have six letters like AbC123, so only the entry's type can spare them. The
    // link points to an existing regular file, so a check that followed links would take it for a
    // leftover.
    ASSERT_EQ(
        ::symlink("VelodnaDar4.in4.bak",
                  QFile::encodeName(temporaryNameFor(file(), ended, QStringLiteral("Linked"))).constData()),
        0);

    // The save itself does the cleaning; no separate call is made.
    ASSERT_EQ(writeFileAtomically(file(), "saved"), std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(aLeftover));
    for (const QString& name : kept)
        EXPECT_EQ(readAll(name), "leftover") << name.toStdString();
    EXPECT_TRUE(QFileInfo(temporaryNameFor(file(), ended, QStringLiteral("Folder"))).isDir());
    EXPECT_TRUE(QFileInfo(temporaryNameFor(file(), ended, QStringLiteral("Linked"))).isSymLink());
}

TEST_F(AtomicWrite, ReadingAPathNeverBlocksAndStopsAtTheLimit)
{
    // No writer ever opens this pipe, so a plain blocking open for reading would hang the test
    // here.
    ASSERT_EQ(::mkfifo(QFile::encodeName(file(QStringLiteral("pipe"))).constData(), 0600), 0);
    // Pipe and device are refused by type, with error 0; the folder has both an errno and a reason
    // of its own.
    const struct {
        QString path;
        int error;
        const char* reason; // empty: the system's text
    } refused[] = {
        {file(QStringLiteral("pipe")), 0, "is a named pipe, not a regular file"},
        {QStringLiteral("/dev/zero"), 0, "is a device, not a regular file"},
        {dir.path(), EISDIR, "is a folder, not a file"},
        {file(QStringLiteral("missing")), ENOENT, ""},
    };
    for (const auto& c : refused) {
        auto read = readRegularFile(c.path, 100);
        ASSERT_TRUE(std::holds_alternative<FileError>(read)) << c.path.toStdString();
        const FileError& e = std::get<FileError>(read);
        EXPECT_EQ(e.error, c.error);
        EXPECT_EQ(e.reason,
                  *c.reason ? QLatin1String(c.reason) : QString::fromLocal8Bit(std::strerror(c.error)));
    }

    writeAll(file(), "0123456789");
    ASSERT_EQ(::symlink("VelodnaDar4.in4", QFile::encodeName(file(QStringLiteral("link"))).constData()), 0);
    // The link is followed, and the limit of 4 cuts the ten bytes to 0123. size still gives the
    // whole 10, which is how a caller can tell that the contents were cut.
    auto read = readRegularFile(file(QStringLiteral("link")), 4);
    ASSERT_TRUE(std::holds_alternative<FileContents>(read));
    EXPECT_EQ(std::get<FileContents>(read).bytes, "0123");
    EXPECT_EQ(std::get<FileContents>(read).size, 10);
}

TEST_F(AtomicWrite, MovingAsideTakesTheLinkItselfAndNeverReplaces)
{
    writeAll(file(QStringLiteral("elsewhere")), "not settings");
    ASSERT_EQ(::symlink("elsewhere", QFile::encodeName(file()).constData()), 0);
    // Takes the first name the move would choose, so a free one has to be found.
    writeAll(file(QStringLiteral("VelodnaDar4.in4.unreadable-1")), "an earlier one");

    auto moved = moveAside(file(), QStringLiteral(".unreadable-1"));
    ASSERT_TRUE(std::holds_alternative<QString>(moved));
    // The suffix .unreadable-1 is taken, so -2 is added to it.
    EXPECT_EQ(std::get<QString>(moved), file(QStringLiteral("VelodnaDar4.in4.unreadable-1-2")));
    EXPECT_FALSE(QFileInfo::exists(file()));
    // The relative link still resolves because it was moved within its own folder.
    EXPECT_EQ(QFileInfo(std::get<QString>(moved)).symLinkTarget(), file(QStringLiteral("elsewhere")));
    EXPECT_EQ(readAll(file(QStringLiteral("elsewhere"))), "not settings");
    EXPECT_EQ(readAll(file(QStringLiteral("VelodnaDar4.in4.unreadable-1"))), "an earlier one");

    writeAll(file(), "stays");
    // Set only now, so the first move used the real call. EIO is not a taken name, so the move
    // must report it and leave the file in place.
    ScopedFileSystemCalls seam({.renameNoReplace = failing<int, const char*, const char*>(EIO)});
    auto failed = moveAside(file(), QStringLiteral(".unreadable-2"));
    ASSERT_TRUE(std::holds_alternative<FileError>(failed));
    EXPECT_EQ(std::get<FileError>(failed).error, EIO);
    EXPECT_EQ(readAll(file()), "stays");
}
