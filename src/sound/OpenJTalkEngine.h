#pragma once
// Japanese speech from the Open JTalk synthesiser, run as a separate program
// for each piece of text. The synthesiser writes its WAV image into a pipe to
// this program (it writes the image front to back, never seeking), which then
// plays it on the speech output; no file is made for it.
//
// Latency: the synthesiser only writes its sound once the whole text is done,
// so a long announcement would keep the passengers waiting. The text is
// therefore split at the first Japanese comma or full stop and at each full
// stop after it; the first piece is short, plays almost at once, and the next
// piece is synthesised while it plays. A synthesiser process is also kept
// started in advance (it loads its dictionary and voice, then waits for text
// on its standard input), so a request does not pay for that loading.
#include "sound/SpeechOutput.h"
#include "sound/VoiceEngine.h"
#include "sound/VoiceSettings.h"

#include <QByteArray>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <deque>
#include <memory>
#include <optional>

class QProcess;

namespace velodna {

class OpenJTalkEngine final : public QObject, public VoiceEngine {
    Q_OBJECT
  public:
    struct Config {
        QString program;          // empty: findSynthesiser()
        QString dictionary;       // empty: the installed naist-jdic dictionary
        QStringList voiceFolders; // empty: standardVoiceFolders()
        QString settingsPath;     // empty: defaultVoiceSettingsPath()
        int timeoutMs = 10000;    // a synthesis running longer is killed
        // 24 kHz is plenty for announcements and synthesises about twice as
        // fast as the voices' native 48 kHz.
        int sampleRate = 24000;
        bool keepWarm = true;
        // Start the waiting synthesiser in create(); otherwise at warmUp() or
        // the first speech, whichever comes first.
        bool warmAtCreate = true;
        // Synthesise up to the first comma apart so that it sounds sooner.
        bool firstClauseApart = true;
    };

    OpenJTalkEngine(Config config, std::unique_ptr<SpeechOutput> output, QObject* parent = nullptr);
    ~OpenJTalkEngine() override;

    bool create() override;
    void speak(const QString& text) override;
    void stop() override;
    qint32 status() const override { return 0; }
    void release() override;

    bool available() const { return available_; }
    // Starts the waiting synthesiser when the engine keeps one and has none.
    void warmUp() { spawnStandby(); }
    // Every voice file found, in search order.
    QStringList voices() const;
    // The voice that speaks: the chosen one when it is among those found,
    // else the first found (the Mei voice preferred).
    QString activeVoice() const;
    const VoiceSettings& settings() const { return settings_; }
    // Applies new settings; persist also writes them to the settings file.
    // False only when writing was asked for and failed.
    bool setSettings(const VoiceSettings& settings, bool persist);
    QString settingsPath() const { return settingsPath_; }
    // Synthesising, or speech waiting or playing.
    bool busy() const;
    // The command-line arguments of one synthesis (without the text, which
    // goes to standard input); the sound comes on standard output.
    QStringList synthesisArguments() const;

    // The synthesiser, and the arguments of a run that only writes its text
    // analysis, on standard output (the text goes to standard input).
    QString program() const { return program_; }
    QStringList traceArguments() const;
    // The file name the synthesiser is told to write to for its standard
    // output.
    static QString standardOutputName() { return QStringLiteral("/dev/stdout"); }
    // The pronunciation in the analysis of a trace file: katakana, accent
    // phrases apart by a space, pauses as "、" and sentence ends as "。".
    // Empty when the trace holds no analysis.
    static QString pronunciationFromTrace(const QByteArray& trace);

    static QStringList standardVoiceFolders();
    // The folders searched for voices. An installed copy (installedData not
    // empty) looks only in its own share folder and the user's data folder;
    // any other copy also beside its executable, and a copy inside its build
    // tree in the source tree's data folder as well (sourceData empty: none).
    static QStringList voiceFoldersFor(const QString& exeFolder, const QString& installedData,
                                       const QString& userData, const QString& sourceData);
    // The synthesiser program by absolute path: the absolute folders of
    // searchPath (a PATH value; empty and relative entries, "." among them,
    // are skipped, since they depend on the folder the program started in),
    // then the system's program folders. Empty when none holds one.
    static QString findSynthesiser(const QString& name, const QString& searchPath);
    static QStringList systemProgramFolders();
    static QString standardDictionary();
    // The pieces a text is synthesised in; control characters become spaces,
    // pieces with nothing to pronounce are dropped, and the text is cut at
    // kMaxSpeechChars. Without firstClauseApart only sentence ends split.
    static QStringList splitForSpeech(const QString& text, bool firstClauseApart = true);
    // A PCM WAV image with the leading silence cut to a few milliseconds and
    // the trailing silence cut to pauseMs; nullopt when it is not a 16-bit
    // PCM WAV.
    static std::optional<QByteArray> trimSilence(const QByteArray& wav, int pauseMs);

    static constexpr int kMaxSpeechChars = 2000;
    // The synthesiser reads one line of about a thousand bytes at most, and
    // a long piece delays the start of its sound.
    static constexpr int kMaxPieceChars = 120;

  signals:
    // The first piece of a speech went to the output.
    void speechStarted();
    // A synthesis failed, timed out or produced no usable sound; the rest of
    // that speech is dropped.
    void synthesisFailed();

  private:
    struct Job;
    QString resolvedProgram() const;
    QProcess* newProcess();
    void spawnStandby();
    void discard(QProcess* process);
    void startNextPiece();
    void onJobFinished(bool ok);
    void abandonSpeech();
    void pump();

    Config config_;
    std::unique_ptr<SpeechOutput> output_;
    QString program_;
    QString dictionary_;
    QString settingsPath_;
    VoiceSettings settings_;
    bool available_ = false;

    QProcess* standby_ = nullptr;
    QStringList standbyArgs_;
    std::unique_ptr<Job> active_;
    QTimer timeout_;
    QTimer poll_;
    QStringList pieces_;
    int nextPiece_ = 0;
    std::deque<QByteArray> ready_;
    bool startedThisSpeech_ = false;
};

// The engine the program speaks with: the synthesiser, dictionary and voices
// from the standard places, speech on the sound device module's speech channel.
std::unique_ptr<VoiceEngine> makeDefaultVoiceEngine();

} // namespace velodna
