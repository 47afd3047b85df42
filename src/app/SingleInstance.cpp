#include "app/SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

#include <sys/socket.h>
#include <unistd.h>

namespace velodna {

namespace {

const QByteArray kRaise = "raise\n";
const QByteArray kDone = "raised\n";

// The socket is in the abstract namespace, so it leaves no file behind
// whatever way the program ends, and anyone could reach it: each side makes
// sure the other runs as the same user.
bool sameUser(qintptr descriptor)
{
    ucred peer{};
    socklen_t size = sizeof peer;
    return descriptor >= 0 && ::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 &&
           peer.uid == ::geteuid();
}

// The settings file's absolute path with its folder resolved, so two ways of
// naming one file (a link, "..") share one lock and one socket.
QString canonicalSettingsPath(const QString& settingsPath)
{
    const QFileInfo info(settingsPath);
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? info.absoluteFilePath() : QDir(folder).filePath(info.fileName());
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
    if (server_)
        return;
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::AbstractNamespaceOption);
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::onConnection);
    // Without the socket the program still runs alone; a second start then
    // only says so.
    if (!server_->listen(serverNameFor(settingsPath_))) {
        delete server_;
        server_ = nullptr;
    }
}

void SingleInstance::onConnection()
{
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!sameUser(socket->socketDescriptor())) {
            socket->abort();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // A request is one short line; anything longer is not ours.
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > kRaise.size())
                    socket->abort();
                return;
            }
            if (socket->readLine(64) == kRaise && raise_) {
                raise_();
                socket->write(kDone);
                socket->flush();
            }
            socket->disconnectFromServer();
        });
    }
}

bool SingleInstance::askToRaise(int timeoutMs)
{
    QLocalSocket socket;
    socket.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
    socket.connectToServer(serverNameFor(settingsPath_));
    if (!socket.waitForConnected(timeoutMs) || !sameUser(socket.socketDescriptor()))
        return false;
    socket.write(kRaise);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    while (!socket.canReadLine())
        if (!socket.waitForReadyRead(timeoutMs))
            return false;
    return socket.readLine(64) == kDone;
}

void SingleInstance::release()
{
    if (server_) {
        server_->close();
        delete server_;
        server_ = nullptr;
    }
    lock_.unlock();
}

} // namespace velodna
