#include "sound/StaleSpeechFolders.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <optional>

namespace velodna {

namespace {

const QRegularExpression& folderPattern()
{
    static const QRegularExpression re(QStringLiteral("^velodna-(speech|reading)-[A-Za-z0-9]{6}$"));
    return re;
}

bool isOurFileName(const QString& folder, const QString& file)
{
    static const QRegularExpression clip(QStringLiteral("^clip-[0-9]{1,20}\\.wav$"));
    if (folder.startsWith(QLatin1String("velodna-speech-")))
        return clip.match(file).hasMatch();
    return file == QLatin1String("trace.txt");
}

struct Fd {
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
};

struct DirCloser {
    void operator()(DIR* d) const { ::closedir(d); }
};

// The names in an open folder, "." and ".." left out. The descriptor stays
// open for the caller.
std::optional<QList<QByteArray>> namesIn(int dirFd)
{
    const int copy = ::dup(dirFd);
    if (copy < 0)
        return std::nullopt;
    std::unique_ptr<DIR, DirCloser> dir(::fdopendir(copy));
    if (!dir) {
        ::close(copy);
        return std::nullopt;
    }
    QList<QByteArray> names;
    while (const dirent* e = ::readdir(dir.get())) {
        const QByteArray n(e->d_name);
        if (n != "." && n != "..")
            names << n;
    }
    return names;
}

QString readLink(const QByteArray& path)
{
    char buf[4096];
    const ssize_t n = ::readlink(path.constData(), buf, sizeof buf);
    return n > 0 && size_t(n) < sizeof buf ? QString::fromLocal8Bit(buf, n) : QString();
}

// Every folder some other process can be seen working in, and every file a
// synthesiser can be seen holding open; /proc shows only this user's
// processes in full. Earlier versions ran each synthesiser inside its folder,
// and the reading probe held its trace file open; the open files of every
// other program are not looked at, which keeps this to two look-ups a
// process. This process is left out: it holds the folder it looks at open.
QStringList pathsInUse()
{
    const long long self = ::getpid();
    QStringList paths;
    const Fd proc(::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (proc.fd < 0)
        return paths;
    const auto pids = namesIn(proc.fd);
    if (!pids)
        return paths;
    for (const QByteArray& pid : *pids) {
        bool numeric = false;
        if (pid.toLongLong(&numeric) == self || !numeric)
            continue;
        const QByteArray base = "/proc/" + pid;
        if (const QString cwd = readLink(base + "/cwd"); !cwd.isEmpty())
            paths << cwd;
        if (!readLink(base + "/exe").endsWith(QLatin1String("/open_jtalk")))
            continue;
        const Fd fds(::open((base + "/fd").constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (fds.fd < 0)
            continue;
        if (const auto open = namesIn(fds.fd))
            for (const QByteArray& fd : *open)
                if (const QString target = readLink(base + "/fd/" + fd); target.startsWith(u'/'))
                    paths << target;
    }
    return paths;
}

} // namespace

bool isSpeechFolderName(const QString& name)
{
    return folderPattern().match(name).hasMatch();
}

StaleFolderSweep removeStaleSpeechFolders(const QString& tempFolder)
{
    StaleFolderSweep sweep;
    const QString tempReal = QFileInfo(tempFolder).canonicalFilePath();
    if (tempReal.isEmpty())
        return sweep;
    const Fd temp(::open(QFile::encodeName(tempReal).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (temp.fd < 0)
        return sweep;
    const auto names = namesIn(temp.fd);
    if (!names)
        return sweep;
    const uid_t me = ::geteuid();
    std::optional<QStringList> inUse; // read only when a candidate turns up
    for (const QByteArray& raw : *names) {
        const QString name = QFile::decodeName(raw);
        if (!isSpeechFolderName(name))
            continue;
        // Looked at without following a link, and opened the same way, so a
        // link put in a folder's place leads nowhere.
        struct stat st {};
        if (::fstatat(temp.fd, raw.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode) ||
            st.st_uid != me) {
            sweep.kept << name;
            continue;
        }
        const Fd folder(::openat(temp.fd, raw.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat opened {};
        if (folder.fd < 0 || ::fstat(folder.fd, &opened) != 0 || opened.st_dev != st.st_dev ||
            opened.st_ino != st.st_ino) {
            sweep.kept << name;
            continue;
        }
        const auto files = namesIn(folder.fd);
        bool ours = files.has_value();
        for (const QByteArray& f : files.value_or(QList<QByteArray>())) {
            struct stat fs {};
            ours = ours && isOurFileName(name, QFile::decodeName(f)) &&
                   ::fstatat(folder.fd, f.constData(), &fs, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(fs.st_mode);
        }
        if (!ours) {
            sweep.kept << name;
            continue;
        }
        if (!inUse)
            inUse = pathsInUse();
        const QString path = tempReal + u'/' + name;
        bool used = false;
        for (const QString& p : *inUse)
            used = used || p == path || p.startsWith(path + u'/');
        if (used) {
            sweep.kept << name;
            continue;
        }
        for (const QByteArray& f : *files)
            ::unlinkat(folder.fd, f.constData(), 0);
        if (::unlinkat(temp.fd, raw.constData(), AT_REMOVEDIR) == 0)
            sweep.removed << name;
        else
            sweep.kept << name;
    }
    return sweep;
}

} // namespace velodna
