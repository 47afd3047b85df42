/*
 * Speaks text by running an external synthesiser once per piece of text and playing the WAV each
 * run writes to its standard output. speak() cuts the text into pieces, startNextPiece() gives one
 * to a process, onJobFinished() trims the result into ready_ and starts the next, and pump() hands
 * the clips to the output one at a time. One piece is synthesised at a time, while earlier ones
 * may already be playing. A standby process, started ahead with the current arguments, can take
 * over a piece without a cold start. create() has to succeed first, since speak() synthesises
 * nothing until available_ is set.
 */
#include "sound/OpenJTalkEngine.h"

#include "common/AppInfo.h"
#include "sound/AudioModule.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QtEndian>
#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace velodna {

namespace {

// Checked both as output arrives and once the process has finished. At 48000 Hz, 16-bit mono, this
// is about 349 seconds of sound.
constexpr qint64 kMaxWavBytes = 32LL * 1024 * 1024;
// How often pump() looks whether the output is free for a waiting clip.
constexpr int kPollMs = 5;
// Below this a sample counts as silence (about -42 dBFS).
constexpr int kSilenceLevel = 256;
// Kept ahead of the first loud sample, so that a soft onset below the silence level is not cut
// off.
constexpr int kLeadInMs = 10;
// The pause between pieces, near what a speaker leaves at a comma or stop.
constexpr int kPiecePauseMs = 150;
// Shorter than the pause between pieces, as nothing follows the last one.
constexpr int kLastPieceTailMs = 60;

// Preferred by activeVoice() when the settings name no voice that can be found.
const QString kMeiVoice = QStringLiteral("mei_normal.htsvoice");

// Used for the first piece only. ASCII commas and full stops do not count, so 1,000 and 3.5 stay
// whole.
bool isClauseEnd(QChar c)
{
    return c == u'。' || c == u'、' || c == u'！' || c == u'？' || c == u'!' || c == u'?';
}
bool isSentenceEnd(QChar c)
{
    return c == u'。' || c == u'！' || c == u'？' || c == u'!' || c == u'?';
}

// Drops pieces of bare punctuation: "はい！？" is cut after "！", which leaves "？" as a piece with
// nothing to pronounce.
bool hasSomethingToSay(const QString& piece)
{
    for (const QChar c : piece)
        if (c.isLetterOrNumber())
            return true;
    return false;
}

bool isDictionary(const QString& dir)
{
    if (dir.isEmpty())
        return false;
    const QDir d(dir);
    for (const char* f : {"sys.dic", "unk.dic", "matrix.bin", "char.bin"})
        if (!QFileInfo(d.filePath(QString::fromLatin1(f))).isFile())
            return false;
    return true;
}

// QString::number ignores the locale, so the decimal separator is a point everywhere: 1 becomes
// "1.00".
QString number(double v)
{
    return QString::number(v, 'f', 2);
}

quint32 le32(const char* p)
{
    return qFromLittleEndian<quint32>(p);
}
quint16 le16(const char* p)
{
    return qFromLittleEndian<quint16>(p);
}

// Builds a 44-byte header and appends the samples, which must be 16-bit PCM already. The RIFF size
// is 36 + bytes because it leaves out its own first 8 bytes. Mono at 48000 Hz gives a byte rate of
// 96000 and a frame of 2 bytes.
QByteArray wavImage(int channels, int rate, const char* samples, qint64 bytes)
{
    QByteArray out;
    out.reserve(int(44 + bytes));
    auto put32 = [&out](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        out.append(b, 4);
    };
    auto put16 = [&out](quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        out.append(b, 2);
    };
    out.append("RIFF", 4);
    put32(quint32(36 + bytes));
    out.append("WAVEfmt ", 8);
    put32(16);
    put16(1);
    put16(quint16(channels));
    put32(quint32(rate));
    put32(quint32(rate * channels * 2));
    put16(quint16(channels * 2));
    put16(16);
    out.append("data", 4);
    put32(quint32(bytes));
    out.append(samples, bytes);
    return out;
}

} // namespace

// The process is a child of the engine and is not deleted with the job; whoever drops a job passes
// its process to discard().
struct OpenJTalkEngine::Job {
    QProcess* process = nullptr;
    bool lastPiece = false;
};

OpenJTalkEngine::OpenJTalkEngine(Config config, std::unique_ptr<SpeechOutput> output, QObject* parent)
    : QObject(parent), config_(std::move(config)), output_(std::move(output))
{
    timeout_.setSingleShot(true);
    connect(&timeout_, &QTimer::timeout, this, [this] {
        // A synthesiser that does not finish in time is killed and the
        // speech dropped without a word.
        abandonSpeech();
        // Sent after the clean-up, so that a slot calling speak() finds nothing left of the old
        // speech.
        emit synthesisFailed();
    });
    poll_.setInterval(kPollMs);
    connect(&poll_, &QTimer::timeout, this, &OpenJTalkEngine::pump);
}

OpenJTalkEngine::~OpenJTalkEngine()
{
    release();
}

// Order matters: voices() keeps it, and activeVoice() takes the first match. With installedData
// set, the program's own folder and the source tree are both left out.
QStringList OpenJTalkEngine::voiceFoldersFor(const QString& exeFolder, const QString& installedData,
                                             const QString& userData, const QString& sourceData)
{
    QStringList folders;
    if (!installedData.isEmpty()) {
        // An installed copy trusts only what was installed with it and what
        // the user put in their own folder: the folder it was built in may
        // be gone, or now belong to someone else.
        folders << QDir(installedData).filePath(QStringLiteral("voices"));
    } else if (!exeFolder.isEmpty()) {
        folders << QDir::cleanPath(exeFolder + QStringLiteral("/../data/voices"))
                << QDir::cleanPath(exeFolder + QStringLiteral("/data/voices"));
    }
    if (!userData.isEmpty())
        folders << QDir(userData).filePath(QStringLiteral("velodna/voices"));
    // A build outside the source tree still finds the voices that set-up
    // fetched into it.
    if (installedData.isEmpty() && !sourceData.isEmpty())
        folders << QDir::cleanPath(sourceData + QStringLiteral("/voices"));
    folders.removeDuplicates();
    return folders;
}

QStringList OpenJTalkEngine::standardVoiceFolders()
{
    return voiceFoldersFor(exeFolder(), installedDataFolder(),
                           QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation),
                           sourceDataFolder());
}

QStringList OpenJTalkEngine::systemProgramFolders()
{
    return {QStringLiteral("/usr/local/bin"), QStringLiteral("/usr/bin"), QStringLiteral("/bin")};
}

// Returns the first executable file, or an empty string. Relative entries are skipped because they
// would depend on the current folder: ".:/opt/bin" searches /opt/bin and then the system folders.
QString OpenJTalkEngine::findSynthesiser(const QString& name, const QString& searchPath)
{
    QStringList folders;
    for (const QString& entry : searchPath.split(u':', Qt::SkipEmptyParts))
        if (QDir::isAbsolutePath(entry))
            folders << entry;
    folders << systemProgramFolders();
    for (const QString& folder : folders) {
        const QFileInfo info(QDir(folder).filePath(name));
        if (info.isFile() && info.isExecutable())
            return info.absoluteFilePath();
    }
    return QString();
}

QString OpenJTalkEngine::standardDictionary()
{
    QStringList candidates{QStringLiteral("/var/lib/mecab/dic/open-jtalk/naist-jdic")};
    for (const QString& base : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        candidates << QDir(base).filePath(QStringLiteral("velodna/dic"));
    for (const QString& c : candidates)
        if (isDictionary(c))
            return c;
    return QString();
}

QString OpenJTalkEngine::resolvedProgram() const
{
    const QString wanted = config_.program.isEmpty() ? QStringLiteral("open_jtalk") : config_.program;
    // A name with a slash is a path: it is not looked up in PATH, and if it is not executable
    // there is no fallback.
    if (wanted.contains(u'/')) {
        const QFileInfo info(wanted);
        return info.isFile() && info.isExecutable() ? info.absoluteFilePath() : QString();
    }
    return findSynthesiser(wanted, QString::fromLocal8Bit(qgetenv("PATH")));
}

// Reads the folders afresh at each call, so a voice added or removed changes activeVoice() and the
// synthesis arguments without a restart.
QStringList OpenJTalkEngine::voices() const
{
    QStringList found;
    const QStringList folders =
        config_.voiceFolders.isEmpty() ? standardVoiceFolders() : config_.voiceFolders;
    for (const QString& folder : folders) {
        const QDir dir(folder);
        for (const QString& name : dir.entryList({QStringLiteral("*.htsvoice")}, QDir::Files, QDir::Name)) {
            const QFileInfo info(dir.filePath(name));
            if (info.isReadable() && info.size() > 0)
                found << info.absoluteFilePath();
        }
    }
    found.removeDuplicates();
    return found;
}

QString OpenJTalkEngine::activeVoice() const
{
    const QStringList all = voices();
    // A voice file named in the settings but outside the folders searched
    // (one chosen by an earlier version, say, in a folder since abandoned)
    // is not used.
    if (!settings_.voicePath.isEmpty()) {
        // Made absolute because voices() lists absolute paths and the two are compared as text.
        const QString chosen = QFileInfo(settings_.voicePath).absoluteFilePath();
        if (all.contains(chosen))
            return chosen;
    }
    for (const QString& v : all)
        if (QFileInfo(v).fileName() == kMeiVoice)
            return v;
    return all.isEmpty() ? QString() : all.first();
}

// May be called again, as it releases everything first. The settings and dictionary are filled in
// before the checks, which depend on them; on failure available_ stays false.
bool OpenJTalkEngine::create()
{
    release();
    settingsPath_ = config_.settingsPath.isEmpty() ? defaultVoiceSettingsPath() : config_.settingsPath;
    settings_ = loadVoiceSettings(settingsPath_);
    program_ = resolvedProgram();
    dictionary_ = config_.dictionary.isEmpty() ? standardDictionary() : config_.dictionary;
    // The synthesiser is handed its standard output by name.
    if (program_.isEmpty() || !isDictionary(dictionary_) || activeVoice().isEmpty() || !output_ ||
        !QFileInfo::exists(standardOutputName()))
        return false;
    // Set before the standby is started, since spawnStandby() does nothing without it.
    available_ = true;
    if (config_.warmAtCreate)
        spawnStandby();
    return true;
}

void OpenJTalkEngine::release()
{
    // Cleared first, because abandonSpeech() ends by calling spawnStandby(), which would otherwise
    // start a new process during the release.
    available_ = false;
    abandonSpeech();
    discard(standby_);
    standby_ = nullptr;
}

// The piece being synthesised keeps its old values; later pieces of the same speech take the new
// ones. False means only that saving failed: the settings are in force all the same.
bool OpenJTalkEngine::setSettings(const VoiceSettings& settings, bool persist)
{
    settings_ = settings.clamped();
    // The waiting synthesiser was started with the old voice and values.
    discard(standby_);
    standby_ = nullptr;
    spawnStandby();
    return !persist || saveVoiceSettings(settingsPath_, settings_);
}

// Also serves as the key that tells whether the standby still fits, so whatever affects the sound
// belongs in this list.
QStringList OpenJTalkEngine::synthesisArguments() const
{
    // Clamped here as well, since create() stores the loaded settings as they come.
    const VoiceSettings s = settings_.clamped();
    QStringList args{QStringLiteral("-x"), dictionary_,       QStringLiteral("-m"),  activeVoice(),
                     QStringLiteral("-r"), number(s.speed),   QStringLiteral("-fm"), number(s.pitch),
                     QStringLiteral("-g"), number(s.volumeDb)};
    // A rate of 48000 gives a period of 240 samples, which is 5 ms. With no rate set, neither
    // option is passed.
    if (config_.sampleRate > 0) {
        // Keep the 5 ms frame period of the voices at the chosen rate.
        args << QStringLiteral("-s") << QString::number(config_.sampleRate) << QStringLiteral("-p")
             << QString::number(config_.sampleRate / 200);
    }
    args << QStringLiteral("-ow") << standardOutputName();
    return args;
}

QStringList OpenJTalkEngine::traceArguments() const
{
    return {QStringLiteral("-x"), dictionary_,           QStringLiteral("-m"),
            activeVoice(),        QStringLiteral("-ot"), standardOutputName()};
}

QString OpenJTalkEngine::pronunciationFromTrace(const QByteArray& trace)
{
    // The analysis is one line per word, comma-separated: the written form,
    // part of speech (field 2), ..., pronunciation (field 10, with "’" at
    // the accent), ..., and last whether the word joins the accent phrase of
    // the word before it ("1").
    const QString text = QString::fromUtf8(trace);
    const QString header = QStringLiteral("[Text analysis result]");
    qsizetype pos = text.indexOf(header);
    if (pos < 0)
        return QString();
    pos += header.size();
    QString out;
    bool afterPause = true;
    const QStringList lines = text.mid(pos).split(u'\n');
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty()) {
            if (out.isEmpty())
                continue;
            break;
        }
        if (line.startsWith(u'['))
            break;
        const QStringList f = line.split(u',');
        // Field 13, f[12], is read below, so shorter lines are passed over.
        if (f.size() < 13)
            continue;
        QString pron = f[9];
        pron.remove(u'’');
        // Every pause is pronounced "、" in the trace, so the written form decides whether it ended
        // a sentence.
        if (f[1] == QString::fromUtf8("記号") && pron == QString::fromUtf8("、")) {
            const bool end = f[0] == QString::fromUtf8("。") || f[0] == QString::fromUtf8("！") ||
                             f[0] == QString::fromUtf8("？");
            out += end ? QString::fromUtf8("。") : QString::fromUtf8("、");
            afterPause = true;
            continue;
        }
        // A space marks a new accent phrase. Words A, B and C with last fields 0, 1 and 0 give "AB
        // C"; none is put at the start or after a pause.
        if (!afterPause && f[12] != QStringLiteral("1"))
            out += u' ';
        out += pron;
        afterPause = false;
    }
    return out;
}

QProcess* OpenJTalkEngine::newProcess()
{
    auto* p = new QProcess(this);
    p->setProgram(program_);
    p->setArguments(synthesisArguments());
    // Never the folder the program was started in, whatever that holds.
    p->setWorkingDirectory(QDir::rootPath());
    p->setProcessChannelMode(QProcess::SeparateChannels);
    // Nothing reads the error channel, so it is not left to pile up in memory.
    p->setStandardErrorFile(QProcess::nullDevice());
    // A synthesiser that writes more than any announcement takes is cut off
    // before it fills the memory.
    connect(p, &QProcess::readyReadStandardOutput, this, [p] {
        if (p->bytesAvailable() > kMaxWavBytes)
            p->kill();
    });
    return p;
}

void OpenJTalkEngine::spawnStandby()
{
    if (!available_ || !config_.keepWarm || standby_)
        return;
    standby_ = newProcess();
    // Remembered so that startNextPiece() can tell whether the voice, dictionary or settings have
    // changed since.
    standbyArgs_ = standby_->arguments();
    standby_->start(QIODevice::ReadWrite);
}

// Accepts null. The caller must forget its pointer afterwards. A running process is killed and
// waited for, which can block for up to a second.
void OpenJTalkEngine::discard(QProcess* process)
{
    if (!process)
        return;
    // Disconnected before the kill, or the end of a dropped process would reach onJobFinished() as
    // the failure of the current job.
    process->disconnect(this);
    if (process->state() != QProcess::NotRunning) {
        process->kill();
        process->waitForFinished(1000);
    }
    // Deleted later because onJobFinished() gets here from a signal of this very process.
    process->deleteLater();
}

bool OpenJTalkEngine::busy() const
{
    return active_ || !ready_.empty() || (output_ && output_->playing());
}

// With firstClauseApart, "はい、そうです。今日は、雨です。" becomes "はい、", "そうです。" and "今日は、雨です。", so the first
// sound need not wait for a whole sentence. Text beyond kMaxSpeechChars is dropped.
QStringList OpenJTalkEngine::splitForSpeech(const QString& text, bool firstClauseApart)
{
    QString clean = text.left(kMaxSpeechChars);
    // A piece is sent as one line, so a line break inside it would end it early.
    for (QChar& c : clean)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = u' ';
    QStringList pieces;
    QString current;
    auto flush = [&] {
        if (hasSomethingToSay(current))
            pieces << current;
        current.clear();
    };
    for (const QChar c : clean) {
        current.append(c);
        // Holds until a piece is kept, so a leading "、" that is dropped does not use up the short
        // first clause.
        const bool first = firstClauseApart && pieces.isEmpty();
        if ((first ? isClauseEnd(c) : isSentenceEnd(c)) || current.size() >= kMaxPieceChars)
            flush();
    }
    flush();
    return pieces;
}

// Gives nothing for anything but 16-bit PCM in one or two channels. At 48000 Hz with a 150 ms
// pause, sound in frames 4800 to 52799 of 100000 is kept as frames 4320 to 59999.
std::optional<QByteArray> OpenJTalkEngine::trimSilence(const QByteArray& wav, int pauseMs)
{
    const qint64 size = wav.size();
    const char* d = wav.constData();
    if (size < 12 || std::memcmp(d, "RIFF", 4) != 0 || std::memcmp(d + 8, "WAVE", 4) != 0)
        return std::nullopt;
    int channels = 0;
    int rate = 0;
    int bits = 0;
    const char* samples = nullptr;
    qint64 dataBytes = 0;
    qint64 pos = 12;
    while (pos + 8 <= size) {
        const quint32 chunk = le32(d + pos + 4);
        const qint64 body = pos + 8;
        const qint64 avail = size - body;
        if (std::memcmp(d + pos, "fmt ", 4) == 0) {
            if (chunk < 16 || avail < 16 || le16(d + body) != 1)
                return std::nullopt;
            channels = le16(d + body + 2);
            rate = int(le32(d + body + 4));
            bits = le16(d + body + 14);
        } else if (std::memcmp(d + pos, "data", 4) == 0) {
            samples = d + body;
            // A size field larger than the file is cut to what is there.
            dataBytes = std::min<qint64>(chunk, avail);
            // A format chunk must come before the data; otherwise bits is still 0 and the file is
            // refused below.
            break;
        }
        // Chunks are padded to an even length: one of 5 bytes takes 8 + 5 + 1 = 14.
        pos = body + chunk + (chunk & 1);
    }
    if (!samples || bits != 16 || channels < 1 || channels > 2 || rate < 1000 || rate > 192000)
        return std::nullopt;
    const qint64 frameBytes = 2LL * channels;
    const qint64 frames = dataBytes / frameBytes;
    auto loud = [&](qint64 f) {
        for (int c = 0; c < channels; ++c) {
            const int s = qint16(le16(samples + f * frameBytes + c * 2));
            if (std::abs(s) > kSilenceLevel)
                return true;
        }
        return false;
    };
    qint64 first = 0;
    while (first < frames && !loud(first))
        ++first;
    // Silence is no failure: an empty clip lets the rest of the speech go on.
    if (first == frames)
        return wavImage(channels, rate, samples, 0);
    qint64 last = frames - 1;
    while (last > first && !loud(last))
        --last;
    const qint64 begin = std::max<qint64>(0, first - qint64(rate) * kLeadInMs / 1000);
    // The pause is taken from what the synthesiser wrote and never lengthened, so a shorter tail
    // stays short.
    const qint64 end = std::min<qint64>(frames, last + 1 + qint64(rate) * std::max(0, pauseMs) / 1000);
    return wavImage(channels, rate, samples + begin * frameBytes, (end - begin) * frameBytes);
}

void OpenJTalkEngine::speak(const QString& text)
{
    stop();
    if (!available_)
        return;
    pieces_ = splitForSpeech(text, config_.firstClauseApart);
    nextPiece_ = 0;
    startedThisSpeech_ = false;
    startNextPiece();
}

void OpenJTalkEngine::startNextPiece()
{
    if (active_ || nextPiece_ >= pieces_.size())
        return;
    auto job = std::make_unique<Job>();
    // The standby may have exited while waiting, or been started with arguments that no longer
    // hold.
    const bool warm =
        standby_ && standby_->state() != QProcess::NotRunning && standbyArgs_ == synthesisArguments();
    if (warm) {
        job->process = standby_;
        standby_ = nullptr;
    } else {
        discard(standby_);
        standby_ = nullptr;
        job->process = newProcess();
    }
    job->lastPiece = nextPiece_ + 1 == pieces_.size();
    QProcess* p = job->process;
    // Kept only for comparison: the job may be gone by the time start() returns.
    const Job* current = job.get();
    active_ = std::move(job);
    // Connected before a cold process starts, since a start failure may be
    // reported at once.
    connect(p, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
        onJobFinished(status == QProcess::NormalExit && code == 0);
    });
    connect(p, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            onJobFinished(false);
    });
    if (!warm)
        p->start(QIODevice::ReadWrite);
    if (active_.get() != current)
        return; // already failed
    QByteArray line = pieces_[nextPiece_++].toUtf8();
    line.append('\n');
    p->write(line);
    // The end of input tells the synthesiser that no more text will come.
    p->closeWriteChannel();
    // The limit applies to each piece, not to the whole speech.
    timeout_.start(config_.timeoutMs);
}

void OpenJTalkEngine::onJobFinished(bool ok)
{
    if (!active_)
        return;
    timeout_.stop();
    // Taken out of active_ first, so that abandonSpeech() does not discard the process a second
    // time and startNextPiece() finds the place free.
    const std::unique_ptr<Job> job = std::move(active_);
    std::optional<QByteArray> clip;
    if (ok && job->process->bytesAvailable() <= kMaxWavBytes)
        clip = trimSilence(job->process->readAllStandardOutput(),
                           job->lastPiece ? kLastPieceTailMs : kPiecePauseMs);
    discard(job->process);
    if (!clip) {
        abandonSpeech();
        emit synthesisFailed();
        return;
    }
    ready_.push_back(std::move(*clip));
    pump();
    startNextPiece();
    // Only now: a synthesiser loading beside the first piece would slow it.
    spawnStandby();
}

// Plays at most one clip per call. The timer runs only while clips wait, and brings control back
// here until the output is free.
void OpenJTalkEngine::pump()
{
    if (!ready_.empty() && output_ && !output_->playing()) {
        output_->playWav(ready_.front());
        ready_.pop_front();
        if (!startedThisSpeech_) {
            startedThisSpeech_ = true;
            emit speechStarted();
        }
    }
    if (!ready_.empty())
        poll_.start();
    else
        poll_.stop();
}

// Drops what has not reached the output yet; a clip already playing goes on unless stop() ends it.
void OpenJTalkEngine::abandonSpeech()
{
    timeout_.stop();
    poll_.stop();
    if (active_) {
        discard(active_->process);
        active_.reset();
    }
    pieces_.clear();
    nextPiece_ = 0;
    ready_.clear();
    spawnStandby();
}

void OpenJTalkEngine::stop()
{
    abandonSpeech();
    if (output_)
        output_->stop();
}

// Fields left empty in the configuration fall back to the standard program name, folders and
// dictionary. The caller still has to call create().
std::unique_ptr<VoiceEngine> makeDefaultVoiceEngine()
{
    return std::make_unique<OpenJTalkEngine>(OpenJTalkEngine::Config{}, makeDeviceSpeechOutput());
}

} // namespace velodna
