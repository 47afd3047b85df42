#pragma once
// What callers see of the sound channels "S1".."S4".
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <vector>

namespace velodna {

class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    // synchronous: non-zero returns after the end of the sound, then after
    // pauseMs more; the windows keep painting meanwhile, input waits.
    virtual void PlayOnChannel(const QString& path, const QString& channel, qint16 synchronous, qint16 pauseMs) = 0;
    virtual void CloseAllChannels() = 0;
};

// Remembers every request, plays nothing: for tests of the callers.
class RecordingSoundPlayer final : public SoundPlayer {
public:
    struct Call {
        QString path;
        QString channel;
        qint16 synchronous;
        qint16 pauseMs;
    };
    void PlayOnChannel(const QString& path, const QString& channel, qint16 synchronous, qint16 pauseMs) override
    {
        calls.push_back({path, channel, synchronous, pauseMs});
    }
    void CloseAllChannels() override { ++closeAllCount; }
    std::vector<Call> calls;
    int closeAllCount = 0;
};

} // namespace velodna
