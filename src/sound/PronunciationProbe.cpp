#include "sound/PronunciationProbe.h"

#include "sound/OpenJTalkEngine.h"

#include <QDir>
#include <QProcess>

namespace velodna {

namespace {
// A trace is a few kilobytes per second of speech.
constexpr qint64 kMaxTraceBytes = 4LL * 1024 * 1024;
} // namespace

PronunciationProbe::PronunciationProbe(const OpenJTalkEngine& engine, QObject* parent)
    : QObject(parent), engine_(engine)
{
    timeout_.setSingleShot(true);
    connect(&timeout_, &QTimer::timeout, this, [this] {
        cancel();
        finish(QString());
    });
}

PronunciationProbe::~PronunciationProbe()
{
    cancel();
}

void PronunciationProbe::cancel()
{
    timeout_.stop();
    ++run_;
    pending_ = false;
    if (process_) {
        process_->disconnect(this);
        if (process_->state() != QProcess::NotRunning) {
            process_->kill();
            process_->waitForFinished(1000);
        }
        process_->deleteLater();
        process_ = nullptr;
    }
}

void PronunciationProbe::finish(const QString& result)
{
    pending_ = false;
    emit finished(result);
}

void PronunciationProbe::start(const QString& text)
{
    cancel();
    pieces_ = OpenJTalkEngine::splitForSpeech(text);
    next_ = 0;
    result_.clear();
    failed_ = false;
    pending_ = true;
    if (!engine_.available() || engine_.program().isEmpty())
        failed_ = true;
    const quint64 run = run_;
    // Always later, so a caller can connect or update its view first.
    QMetaObject::invokeMethod(
        this,
        [this, run] {
            if (run == run_)
                runNext();
        },
        Qt::QueuedConnection);
}

void PronunciationProbe::runNext()
{
    if (failed_ || next_ >= pieces_.size()) {
        finish(failed_ ? QString() : result_);
        return;
    }
    process_ = new QProcess(this);
    process_->setProgram(engine_.program());
    // The analysis comes on standard output; no file is made for it.
    process_->setArguments(engine_.traceArguments());
    process_->setWorkingDirectory(QDir::rootPath());
    process_->setStandardErrorFile(QProcess::nullDevice());
    QProcess* p = process_;
    connect(process_, &QProcess::readyReadStandardOutput, this, [p] {
        if (p->bytesAvailable() > kMaxTraceBytes)
            p->kill();
    });
    connect(process_, &QProcess::finished, this, &PronunciationProbe::pieceDone);
    connect(process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart) {
            failed_ = true;
            pieceDone();
        }
    });
    process_->start(QIODevice::ReadWrite);
    if (!process_)
        return; // failed at once
    QByteArray line = pieces_[next_++].toUtf8();
    line.append('\n');
    process_->write(line);
    process_->closeWriteChannel();
    timeout_.start(kTimeoutMs);
}

void PronunciationProbe::pieceDone()
{
    if (!process_)
        return;
    timeout_.stop();
    process_->disconnect(this);
    // The analysis is written before the sound is made, so a piece the
    // synthesiser cannot voice still has one; the exit status is not asked.
    const bool tooLong = process_->bytesAvailable() > kMaxTraceBytes;
    const QByteArray trace = process_->readAllStandardOutput();
    process_->deleteLater();
    process_ = nullptr;
    if (!failed_ && !tooLong)
        result_ += OpenJTalkEngine::pronunciationFromTrace(trace);
    runNext();
}

} // namespace velodna
