#pragma once
// One program per settings file. Two programs on one file would put their
// windows on top of each other, and the one closed last would overwrite the
// other's settings without a word. The first takes a lock file beside the
// settings file and listens on a local socket named after the file; a second
// finds the lock taken, asks the first through the socket to bring its
// console to the front, and ends without writing anything.
#include <QLockFile>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace velodna {

class SingleInstance final : public QObject {
    Q_OBJECT
  public:
    // settingsPath: the file the program writes at exit.
    explicit SingleInstance(const QString& settingsPath, QObject* parent = nullptr);
    ~SingleInstance() override;

    enum class Claim {
        First,   // the lock is ours (a dead program's stale lock taken over)
        Running, // another program holds it
        Unknown, // no lock could be made (no folder, no right to write there)
    };
    Claim claim();

    // As the first: calls raise whenever a second program asks.
    void listen(std::function<void()> raise);
    // As a second: asks the first to raise its console; false when it did
    // not answer in time.
    bool askToRaise(int timeoutMs = 3000);
    // Gives up the lock and the socket now (before an exit that runs no
    // destructors).
    void release();

    static QString lockPathFor(const QString& settingsPath);
    static QString serverNameFor(const QString& settingsPath);
    // The message a second program shows.
    static QString alreadyRunningText(const QString& settingsPath);

  private:
    void onConnection();
    void onRequest(int fd);

    QString settingsPath_;
    QLockFile lock_;
    int server_ = -1;
    QSocketNotifier* serverNotifier_ = nullptr;
    std::function<void()> raise_;
};

} // namespace velodna
