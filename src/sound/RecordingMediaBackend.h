#pragma once
// Logs every request in the command-string form and plays nothing, so tests
// can read the exact sequence a play sends.
#include "sound/MediaBackend.h"

#include <QHash>
#include <QStringList>
#include <functional>

namespace velodna {

class RecordingMediaBackend final : public MediaBackend {
  public:
    int open(const QString& alias, const QString& path, MediaKind kind) override
    {
        log << QStringLiteral("open \"%1\" type %2 alias %3 wait")
                   .arg(path, QString::fromLatin1(mediaDeviceType(kind)), alias);
        return openResults.value(path, 0);
    }
    void play(const QString& alias, bool wait) override
    {
        log << (wait ? QStringLiteral("play %1 from 0 wait") : QStringLiteral("play %1 from 0")).arg(alias);
    }
    int remainingMs(const QString& alias) const override { return remaining ? remaining(alias) : 0; }
    void stop(const QString& alias) override { log << QStringLiteral("stop %1").arg(alias); }
    void close(const QString& alias) override { log << QStringLiteral("close %1").arg(alias); }

    QStringList log;
    // What open returns for a path; 0 (success) unless set.
    QHash<QString, int> openResults;
    // What remainingMs answers; 0 (the sound has ended) unless set.
    std::function<int(const QString& alias)> remaining;
};

} // namespace velodna
