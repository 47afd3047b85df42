#pragma once
// Asks the synthesiser how it will pronounce a text, without speaking it:
// each piece the text would be spoken in is analysed by a run of the
// synthesiser that only writes its analysis, and the pronunciations are
// joined.
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <memory>

class QProcess;

namespace velodna {

class OpenJTalkEngine;

class PronunciationProbe final : public QObject {
    Q_OBJECT
  public:
    explicit PronunciationProbe(const OpenJTalkEngine& engine, QObject* parent = nullptr);
    ~PronunciationProbe() override;

    // Starts on text, abandoning a probe still running. finished() follows,
    // never from inside this call.
    void start(const QString& text);
    void cancel();
    bool running() const { return process_ != nullptr || pending_; }

    static constexpr int kTimeoutMs = 5000;

  signals:
    // The pronunciation of the whole text; empty when the synthesiser gave
    // none (not available, failed, or nothing to pronounce).
    void finished(const QString& pronunciation);

  private:
    void runNext();
    void pieceDone();
    void finish(const QString& result);

    const OpenJTalkEngine& engine_;
    QProcess* process_ = nullptr;
    QTimer timeout_;
    QStringList pieces_;
    int next_ = 0;
    QString result_;
    bool failed_ = false;
    bool pending_ = false;
    quint64 run_ = 0;
};

} // namespace velodna
