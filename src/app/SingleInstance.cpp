#include "app/SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QSocketNotifier>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace velodna {

namespace {

const QByteArray kRaise = "raise\n";
const QByteArray kDone = "raised\n";
constexpr int kMaxRequest = 64;

// The socket lives in the abstract namespace: it leaves no file behind
// whatever way the program ends. Anyone could reach it, so each side makes
// sure the other runs as the same user. Plain sockets rather than Qt's
// network module, which would bring nine more libraries into every start.
bool sameUser(int fd)
{
    ucred peer{};
    socklen_t size = sizeof peer;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::geteuid();
}

socklen_t abstractAddress(const QString& name, sockaddr_un& address)
{
    address = {};
    address.sun_family = AF_UNIX;
    const QByteArray bytes = name.toUtf8().left(int(sizeof address.sun_path) - 1);
    std::memcpy(address.sun_path + 1, bytes.constData(), size_t(bytes.size()));
    return socklen_t(offsetof(sockaddr_un, sun_path) + 1 + size_t(bytes.size()));
}

// The settings file's absolute path with its folder resolved, so two ways of
// naming one file (a link, "..") share one lock and one socket.
QString canonicalSettingsPath(const QString& settingsPath)
{
    const QFileInfo info(settingsPath);
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? info.absoluteFilePath() : QDir(folder).filePath(info.fileName());
}

bool waitFor(int fd, short events, int timeoutMs)
{
    pollfd p{fd, events, 0};
    int n = 0;
    do
        n = ::poll(&p, 1, timeoutMs);
    while (n < 0 && errno == EINTR);
    return n == 1 && (p.revents & events);
}

} // namespace

SingleInstance::SingleInstance(const QString& settingsPath, QObject* parent)
    : QObject(parent), settingsPath_(settingsPath), lock_(lockPathFor(settingsPath))
{
    // A lock is stale only when its program is gone, however long the
    // program holding it has run.
    lock_.setStaleLockTime(0);
}

SingleInstance::~SingleInstance()
{
    release();
}

QString SingleInstance::lockPathFor(const QString& settingsPath)
{
    return settingsPath + QStringLiteral(".lock");
}

QString SingleInstance::serverNameFor(const QString& settingsPath)
{
    const QByteArray hash =
        QCryptographicHash::hash(canonicalSettingsPath(settingsPath).toUtf8(), QCryptographicHash::Sha256);
    return QStringLiteral("velodna-%1-%2").arg(::geteuid()).arg(QString::fromLatin1(hash.toHex().left(32)));
}

QString SingleInstance::alreadyRunningText(const QString& settingsPath)
{
    return QStringLiteral("Velodnaはすでに起動しています。\n\n"
                          "同じ設定ファイルを使うVelodnaは、一度に一つしか起動できません。"
                          "起動中のVelodnaの集中操作盤を前面に表示します。\n\n"
                          "設定ファイル：%1")
        .arg(QDir::toNativeSeparators(settingsPath));
}

SingleInstance::Claim SingleInstance::claim()
{
    // The configuration folder of an installed copy may not exist yet; the
    // settings file would make it at exit anyway.
    QDir().mkpath(QFileInfo(lock_.fileName()).absolutePath());
    if (lock_.tryLock(0))
        return Claim::First;
    return lock_.error() == QLockFile::LockFailedError ? Claim::Running : Claim::Unknown;
}

void SingleInstance::listen(std::function<void()> raise)
{
    raise_ = std::move(raise);
    if (server_ >= 0)
        return;
    // Without the socket the program still runs alone; a second start then
    // only says so.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return;
    sockaddr_un address;
    const socklen_t size = abstractAddress(serverNameFor(settingsPath_), address);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), size) != 0 || ::listen(fd, 4) != 0) {
        ::close(fd);
        return;
    }
    server_ = fd;
    serverNotifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(serverNotifier_, &QSocketNotifier::activated, this, &SingleInstance::onConnection);
}

void SingleInstance::onConnection()
{
    int fd = -1;
    while ((fd = ::accept4(server_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK)) >= 0) {
        if (!sameUser(fd)) {
            ::close(fd);
            continue;
        }
        auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, [this, notifier, fd] {
            notifier->setEnabled(false);
            onRequest(fd);
            notifier->deleteLater();
        });
    }
}

void SingleInstance::onRequest(int fd)
{
    // A request is one short line, sent at once; anything else is not ours.
    char buf[kMaxRequest];
    ssize_t n = 0;
    do
        n = ::recv(fd, buf, sizeof buf, 0);
    while (n < 0 && errno == EINTR);
    if (n > 0 && QByteArray(buf, int(n)) == kRaise && raise_) {
        raise_();
        (void)!::send(fd, kDone.constData(), size_t(kDone.size()), MSG_NOSIGNAL);
    }
    ::close(fd);
}

bool SingleInstance::askToRaise(int timeoutMs)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_un address;
    const socklen_t size = abstractAddress(serverNameFor(settingsPath_), address);
    bool done = false;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), size) == 0 && sameUser(fd) &&
        ::send(fd, kRaise.constData(), size_t(kRaise.size()), MSG_NOSIGNAL) == kRaise.size() &&
        waitFor(fd, POLLIN, timeoutMs)) {
        char buf[16];
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        done = n > 0 && QByteArray(buf, int(n)) == kDone;
    }
    ::close(fd);
    return done;
}

void SingleInstance::release()
{
    if (server_ >= 0) {
        delete serverNotifier_;
        serverNotifier_ = nullptr;
        ::close(server_);
        server_ = -1;
    }
    lock_.unlock();
}

} // namespace velodna
