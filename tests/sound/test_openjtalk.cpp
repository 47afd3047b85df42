// The Open JTalk engine: when it is unavailable, how it treats a synthesiser
// that fails or hangs, how it cuts text and sound, and real synthesis into a
// recording output.
#include "sound/AnnouncementTape.h"
#include "sound/OpenJTalkEngine.h"
#include "sound/PronunciationProbe.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>
#include <csignal>
#include <gtest/gtest.h>

using namespace velodna;

namespace {

// Counts a signal's emissions.
struct Counter {
    // The engine is sender and context alike, so the connection ends with it. The lambda holds its
    // own share of the count, which therefore stays valid whichever of counter and engine goes
    // first.
    template <typename Signal> Counter(OpenJTalkEngine* e, Signal signal)
    {
        QObject::connect(e, signal, e, [n = count] { ++*n; });
    }
    int value() const { return *count; }
    std::shared_ptr<int> count = std::make_shared<int>(0);
};

// Keeps the clips instead of playing them. The engine takes ownership of the output, so clips and
// stops are shared pointers that the test can go on reading. Since playing() is false at all
// times, no test has to wait for a sound to end.
struct RecordingOutput final : SpeechOutput {
    void playWav(const QByteArray& wav) override { clips->push_back(wav); }
    void stop() override { ++*stops; }
    bool playing() const override { return false; }
    std::shared_ptr<std::vector<QByteArray>> clips = std::make_shared<std::vector<QByteArray>>();
    std::shared_ptr<int> stops = std::make_shared<int>(0);
};

// Runs the event loop until the condition holds, since process results and timers arrive as
// events. The condition is tested before the time, so one that already holds returns true at once.
// Tests also expect false from it, to show that something does not happen; that takes the full
// time given.
bool waitFor(const std::function<bool()>& done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

QString sourceVoices()
{
    return QStringLiteral(VELODNA_SOURCE_DIR "/data/voices");
}
bool voicesInstalled()
{
    // One known voice file stands for the whole set being installed.
    return QFile::exists(sourceVoices() + QStringLiteral("/mei_normal.htsvoice"));
}

// Builds a mono 16-bit WAV file with the plain 44-byte header. The tests patch and read it by
// offset: the sample rate is at 24, the bits per sample at 34 and the data size at 40, so the
// order of the fields here must not change.
QByteArray wav16(int rate, const std::vector<qint16>& samples)
{
    // The length is given because the text holds zero bytes, at which a plain C string would end.
    QByteArray out("RIFF\0\0\0\0WAVEfmt ", 16);
    auto put32 = [&](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        out.append(b, 4);
    };
    auto put16 = [&](quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        out.append(b, 2);
    };
    // The format chunk: its size of 16, then 1 for PCM, one channel, the rate, the bytes per
    // second, 2 bytes per frame and 16 bits per sample.
    put32(16);
    put16(1);
    put16(1);
    put32(quint32(rate));
    put32(quint32(rate * 2));
    put16(2);
    put16(16);
    out.append("data", 4);
    put32(quint32(samples.size() * 2));
    for (qint16 s : samples)
        put16(quint16(s));
    // The RIFF size leaves out its own 8 leading bytes and is known only now. For 500 samples the
    // file has 1044 bytes and the field says 1036.
    qToLittleEndian(quint32(out.size() - 8), out.data() + 4);
    return out;
}

// Holds only for mono 16-bit sound behind a 44-byte header; a file of just the header has 0
// frames.
qint64 frames(const QByteArray& wav)
{
    return (wav.size() - 44) / 2;
}

double rms(const QByteArray& wav)
{
    const qint64 n = frames(wav);
    double sum = 0;
    for (qint64 i = 0; i < n; ++i) {
        // The bytes are read as an unsigned little-endian number and then taken as signed, so that
        // the negative half of the wave counts correctly.
        const double s = qint16(qFromLittleEndian<quint16>(wav.constData() + 44 + 2 * i));
        sum += s * s;
    }
    // A clip without frames has level 0 instead of a division by zero.
    return n ? std::sqrt(sum / double(n)) : 0;
}

// Fixture that builds engines around small shell scripts playing the synthesiser, or around the
// real program. Everything written, scripts and settings included, lies in a temporary folder of
// the test's own. clips and stops belong to the output of the engine made last.
class EngineTest : public ::testing::Test {
  protected:
    OpenJTalkEngine::Config config(const QString& program = QString())
    {
        OpenJTalkEngine::Config c;
        // With an empty program the engine looks for the synthesiser itself.
        c.program = program;
        c.voiceFolders = {voiceDir()};
        // Keeps the tests from reading or overwriting the user's own voice settings.
        c.settingsPath = dir.filePath(QStringLiteral("voice.ini"));
        // Short, so that a hanging script is given up soon. Tests with real synthesis, or in which
        // the limit must not strike, raise it.
        c.timeoutMs = 400;
        return c;
    }

    // A folder with a voice file in it: the real one when installed, else a
    // stand-in good enough for the fake synthesisers.
    QString voiceDir()
    {
        if (voicesInstalled())
            return sourceVoices();
        const QString d = dir.filePath(QStringLiteral("voices"));
        QDir().mkpath(d);
        QFile f(d + QStringLiteral("/fake.htsvoice"));
        if (f.open(QIODevice::WriteOnly))
            f.write("x");
        return d;
    }

    // Writes an executable shell script and returns its path. It is closed before use, so that the
    // whole body is on disk when the engine starts it.
    QString script(const char* name, const QByteArray& body)
    {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n" + body);
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

    std::unique_ptr<OpenJTalkEngine> engine(const OpenJTalkEngine::Config& c)
    {
        auto out = std::make_unique<RecordingOutput>();
        // The shared pointers are taken before the output moves into the engine, after which the
        // test can no longer reach it.
        clips = out->clips;
        stops = out->stops;
        return std::make_unique<OpenJTalkEngine>(c, std::move(out));
    }

    QTemporaryDir dir;
    std::shared_ptr<std::vector<QByteArray>> clips;
    std::shared_ptr<int> stops;
};

TEST_F(EngineTest, MissingPartsMakeTheEngineUnavailable)
{
    // A program that exists, so that in the last two cases only the dictionary or the voice is
    // missing.
    const QString ok = script("ok.sh", "exit 0\n");
    const QString empty = dir.filePath(QStringLiteral("empty"));
    QDir().mkpath(empty);
    const struct {
        const char* name;
        QString program, dictionary;
        QStringList voices;
    } cases[] = {
        {"no synthesiser", dir.filePath(QStringLiteral("no-such-program")), QString(), {voiceDir()}},
        {"synthesiser not on the path", QStringLiteral("no-such-synthesiser-here"), QString(), {voiceDir()}},
        {"no dictionary", ok, empty, {voiceDir()}},
        {"no voice", ok, QString(), {empty}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto cfg = config(c.program);
        cfg.dictionary = c.dictionary;
        cfg.voiceFolders = c.voices;
        auto e = engine(cfg);
        EXPECT_FALSE(e->create());
        // Speaking after a failed create must do nothing, and above all must not leave the engine
        // busy.
        e->speak(QStringLiteral("テスト"));
        EXPECT_FALSE(e->busy());
    }

    // Through the tape, an unavailable engine turns the group off.
    struct View final : TapeView {
        void setTapeGroupEnabled(bool e) override { enabled = e; }
        void setTapeGroupCaption(const QString& c) override { caption = c; }
        void setTapeButtonsEnabled(bool) override {}
        // Starts as true, so that false afterwards proves the tape made the call.
        bool enabled = true;
        QString caption;
    } view;
    RecordingSoundPlayer sound;
    OptionSet options;
    AnnouncementTape tape(
        sound, [&]() -> const OptionSet& { return options; }, view, engine(config(cases[0].program)));
    tape.StartVoiceEngine();
    EXPECT_EQ(tape.VoiceAvailable(), 0);
    EXPECT_FALSE(view.enabled);
    EXPECT_EQ(view.caption, QString::fromUtf8("音合使用不可"));
}

TEST_F(EngineTest, AFailingSynthesiserStaysSilent)
{
    // Once with a synthesiser started ahead and waiting for its text, once with one started only
    // for the request; a failure must look the same from outside.
    for (const bool warm : {true, false}) {
        SCOPED_TRACE(warm);
        // cat returns only when the input is closed, so the script fails after it was given the
        // text and not while it is still waiting for one.
        auto cfg = config(script("fail.sh", "cat >/dev/null; exit 3\n"));
        cfg.keepWarm = warm;
        auto e = engine(cfg);
        ASSERT_TRUE(e->create());
        Counter failed(e.get(), &OpenJTalkEngine::synthesisFailed);
        e->speak(QStringLiteral("次は、終点です。"));
        EXPECT_TRUE(waitFor([&] { return failed.value() > 0; }, 3000));
        EXPECT_TRUE(waitFor([&] { return !e->busy(); }, 1000));
        EXPECT_TRUE(clips->empty());
    }
}

TEST_F(EngineTest, ASynthesiserThatCannotStartFailsAtOnce)
{
    const QString program = script("gone.sh", "exit 0\n");
    auto cfg = config(program);
    // A synthesiser started ahead would already be running when its file is removed.
    cfg.keepWarm = false;
    // Far beyond the 3 seconds waited below, so that a failure seen there can come only from the
    // failed start.
    cfg.timeoutMs = 60000;
    auto e = engine(cfg);
    ASSERT_TRUE(e->create());
    // Removed only after create, which refuses a program that is not there.
    ASSERT_TRUE(QFile::remove(program));
    Counter failed(e.get(), &OpenJTalkEngine::synthesisFailed);
    e->speak(QStringLiteral("テスト"));
    EXPECT_TRUE(waitFor([&] { return failed.value() > 0; }, 3000)) << "not only at the time limit";
    // The failed start must not be reported a second time.
    EXPECT_EQ(failed.value(), 1);
    EXPECT_FALSE(e->busy());
}

TEST_F(EngineTest, ASynthesiserThatWritesNoSoundStaysSilent)
{
    // Exits cleanly but leaves garbage where the WAV file should be.
    auto e = engine(
        config(script("garbage.sh", "cat >/dev/null\nfor a; do out=$a; done\necho junk > \"$out\"\n")));
    // The script's loop ends with the last argument in out, and that is where the junk goes.
    ASSERT_TRUE(e->create());
    Counter failed(e.get(), &OpenJTalkEngine::synthesisFailed);
    e->speak(QStringLiteral("テスト"));
    // An exit status of 0 is not enough: output that is no WAV file counts as a failed synthesis
    // too.
    EXPECT_TRUE(waitFor([&] { return failed.value() > 0; }, 3000));
    EXPECT_TRUE(clips->empty());
}

// Signal 0 delivers nothing and only asks whether the process exists. Zero and negative numbers
// would address process groups, hence the check. A process that has ended but was not yet waited
// for still exists, so false also shows that the engine collected its child.
bool alive(qint64 pid)
{
    return pid > 0 && ::kill(pid_t(pid), 0) == 0;
}

// Reads the process numbers the scripts append, one per line in the order they started. A file not
// there yet gives an empty list, which is the state before the first start.
std::vector<qint64> pids(const QString& file)
{
    std::vector<qint64> r;
    QFile f(file);
    if (f.open(QIODevice::ReadOnly))
        for (const QByteArray& l : f.readAll().split('\n'))
            if (!l.trimmed().isEmpty())
                r.push_back(l.trimmed().toLongLong());
    return r;
}

TEST_F(EngineTest, AHangingSynthesiserIsKilledAtTheTimeLimit)
{
    const QString pidFile = dir.filePath(QStringLiteral("pids"));
    // exec puts sleep in the shell's place under the same process number. Without it, killing the
    // recorded process would leave a sleep running on its own.
    auto e = engine(config(script("hang.sh", "echo $$ >> '" + pidFile.toUtf8() + "'\nexec sleep 60\n")));
    ASSERT_TRUE(e->create());
    Counter failed(e.get(), &OpenJTalkEngine::synthesisFailed);
    ASSERT_TRUE(waitFor([&] { return pids(pidFile).size() == 1; }, 3000)) << "the standby started at create";
    QElapsedTimer t;
    t.start();
    e->speak(QStringLiteral("次は、終点です。"));
    // The first number is that of the process started at create, which now receives the text; any
    // later start is appended behind it.
    const qint64 fed = pids(pidFile)[0];
    EXPECT_TRUE(alive(fed));
    ASSERT_TRUE(waitFor([&] { return failed.value() > 0; }, 5000));
    // The limit is 400 ms; 350 leaves some room for the timer.
    EXPECT_GE(t.elapsed(), 350);
    EXPECT_FALSE(alive(fed));
    EXPECT_FALSE(e->busy());
    EXPECT_TRUE(clips->empty());
    e->release();
    // The file may by now hold more than the process that was fed, so each number in it is
    // checked.
    for (const qint64 pid : pids(pidFile))
        EXPECT_FALSE(alive(pid)) << "release leaves no synthesiser behind";
}

TEST_F(EngineTest, AWaitingSynthesiserHeldBackAtCreateStartsAtWarmUpOnce)
{
    const QString pidFile = dir.filePath(QStringLiteral("pids"));
    auto cfg = config(script("wait.sh", "echo $$ >> '" + pidFile.toUtf8() + "'\nexec sleep 60\n"));
    // The start ahead is still wanted, but only when warmUp asks for it.
    cfg.warmAtCreate = false;
    auto e = engine(cfg);
    ASSERT_TRUE(e->create());
    EXPECT_FALSE(waitFor([&] { return !pids(pidFile).empty(); }, 300)) << "nothing starts at create";
    e->warmUp();
    e->warmUp(); // one waiting synthesiser at most
    ASSERT_TRUE(waitFor([&] { return pids(pidFile).size() == 1; }, 3000));
    // A second process would need a moment to write its number, so it gets 300 ms to show up.
    EXPECT_FALSE(waitFor([&] { return pids(pidFile).size() > 1; }, 300));
    e->release();
    EXPECT_FALSE(alive(pids(pidFile)[0]));
    e->warmUp(); // a released engine starts nothing
    EXPECT_FALSE(waitFor([&] { return pids(pidFile).size() > 1; }, 300));
}

TEST_F(EngineTest, StopKillsTheSynthesisAndThePlayback)
{
    const QString pidFile = dir.filePath(QStringLiteral("pids"));
    auto cfg = config(script("slow.sh", "echo $$ >> '" + pidFile.toUtf8() + "'\nexec sleep 60\n"));
    // With nothing started ahead, each request starts exactly one process, so the numbers in the
    // file match the requests: 1, 2, 3.
    cfg.keepWarm = false;
    // Long enough that only stop or a new request can have ended a process here.
    cfg.timeoutMs = 60000;
    auto e = engine(cfg);
    ASSERT_TRUE(e->create());
    e->speak(QStringLiteral("テスト"));
    ASSERT_TRUE(waitFor([&] { return pids(pidFile).size() == 1; }, 3000));
    EXPECT_TRUE(e->busy());
    // The output may have been stopped before, as part of speak, so only the increase counts.
    const int stopsBefore = *stops;
    e->stop();
    EXPECT_FALSE(e->busy());
    EXPECT_GT(*stops, stopsBefore);
    // No events are handled between stop and this check, so the process must be gone by the time
    // stop returns.
    EXPECT_FALSE(alive(pids(pidFile)[0]));
    // A new request replaces the running one the same way.
    e->speak(QStringLiteral("一"));
    ASSERT_TRUE(waitFor([&] { return pids(pidFile).size() == 2; }, 3000));
    e->speak(QStringLiteral("二"));
    ASSERT_TRUE(waitFor([&] { return pids(pidFile).size() == 3; }, 3000));
    // Entry 1 belongs to the second request, which the third one replaced.
    EXPECT_FALSE(alive(pids(pidFile)[1]));
    EXPECT_TRUE(alive(pids(pidFile)[2]));
}

// The folders are worked out from the paths passed in alone, so made-up places serve for every
// kind of installation.
TEST(EnginePlaces, VoicesComeOnlyFromTrustedFolders)
{
    const QString user = QStringLiteral("/home/u/.local/share");
    const QString source = QStringLiteral("/tmp/src/data");
    const struct {
        const char* name;
        QString exe, installed, sourceData;
        QStringList folders;
    } cases[] = {
        {"installed: its share folder and the user's, never the source tree",
         QStringLiteral("/usr/bin"),
         QStringLiteral("/usr/share/velodna"),
         source,
         {QStringLiteral("/usr/share/velodna/voices"),
          QStringLiteral("/home/u/.local/share/velodna/voices")}},
        {"a copy in a folder of its own: beside it and the user's",
         QStringLiteral("/opt/v/bin"),
         QString(),
         QString(),
         {QStringLiteral("/opt/v/data/voices"), QStringLiteral("/opt/v/bin/data/voices"),
          QStringLiteral("/home/u/.local/share/velodna/voices")}},
        {"in its build tree: the source tree last",
         QStringLiteral("/b"),
         QString(),
         source,
         {QStringLiteral("/data/voices"), QStringLiteral("/b/data/voices"),
          QStringLiteral("/home/u/.local/share/velodna/voices"), QStringLiteral("/tmp/src/data/voices")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The order is compared too. The data folder beside the program's folder comes before the
        // one inside it; for a program in /b the first is therefore /data/voices.
        EXPECT_EQ(OpenJTalkEngine::voiceFoldersFor(c.exe, c.installed, user, c.sourceData), c.folders);
    }
}

TEST_F(EngineTest, TheSynthesiserIsFoundByAbsolutePathOnly)
{
    // A synthesiser planted in the folder the program starts in, and one in
    // a folder the path names absolutely.
    const QString marker = dir.filePath(QStringLiteral("ran"));
    // The script leaves the marker file when it runs, which is how the end of the test can tell.
    const QString planted = script("open_jtalk", "touch '" + marker.toUtf8() + "'\ncat >/dev/null\n");
    const QString bin = dir.filePath(QStringLiteral("bin"));
    QDir().mkpath(bin);
    // The copy keeps the permissions, so it can be executed as well.
    ASSERT_TRUE(QFile::copy(planted, bin + QStringLiteral("/open_jtalk")));
    // With an empty path only the system folders are left. The result is empty where no
    // synthesiser is installed, and the cases below expect the same answer either way.
    const QString system = OpenJTalkEngine::findSynthesiser(QStringLiteral("open_jtalk"), QString());
    if (!system.isEmpty()) {
        bool inSystemFolder = false;
        for (const QString& folder : OpenJTalkEngine::systemProgramFolders())
            inSystemFolder = inSystemFolder || system == folder + QStringLiteral("/open_jtalk");
        EXPECT_TRUE(inSystemFolder) << system.toStdString();
    }
    const QString oldCwd = QDir::currentPath();
    // From here on a relative entry in the path would lead to the planted script.
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    // Empty entries, which a shell takes for the current folder, and relative ones such as "bin"
    // and "bin/.." are passed over, so every case ends at the system folders.
    const struct {
        const char* path;
        QString found;
    } cases[] = {
        {".", system}, {"", system}, {"::.:bin", system}, {"bin/..", system}, {"/no/such/folder:.", system},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(OpenJTalkEngine::findSynthesiser(QStringLiteral("open_jtalk"), QString::fromLatin1(c.path)),
                  c.found);
    }
    // An absolute entry is used, and goes before the system folders.
    EXPECT_EQ(OpenJTalkEngine::findSynthesiser(QStringLiteral("open_jtalk"), bin + QStringLiteral(":.")),
              bin + QStringLiteral("/open_jtalk"));

    // The engine started with "." on the path never runs the planted one.
    const QByteArray oldPath = qgetenv("PATH");
    // The path and the current folder belong to the whole process and are put back below. Nothing
    // in between may leave the test early, so the result of create is kept and not asserted.
    qputenv("PATH", ".");
    auto e = engine(config());
    const bool created = e->create();
    e->warmUp();
    e->speak(QStringLiteral("テスト"));
    // The outcome does not matter; this only gives a wrongly started script time to leave its
    // marker.
    waitFor([&] { return !e->busy(); }, 3000);
    e->release();
    qputenv("PATH", oldPath);
    QDir::setCurrent(oldCwd);
    EXPECT_EQ(created, !system.isEmpty());
    EXPECT_NE(e->program(), planted);
    EXPECT_FALSE(QFile::exists(marker));
}

TEST(EngineText, SplitsAtTheFirstClauseAndThenAtSentences)
{
    // The first piece ends at the first clause or sentence mark, later ones only at sentence
    // marks, so the comma in the third piece does not cut it. Pieces made of marks and blanks
    // alone are dropped, and each line break character becomes one space, giving two for "\r\n".
    const struct {
        const char* text;
        std::vector<const char*> pieces;
    } cases[] = {
        {"次は、市役所前です。お降りの方は、ボタンでお知らせください。",
         {"次は、", "市役所前です。", "お降りの方は、ボタンでお知らせください。"}},
        {"発車します", {"発車します"}},
        {"ご乗車ありがとうございます！次は終点？", {"ご乗車ありがとうございます！", "次は終点？"}},
        {"。、 。", {}},
        {"", {}},
        {"一\r\n二", {"一  二"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        QStringList expected;
        for (const char* p : c.pieces)
            expected << QString::fromUtf8(p);
        EXPECT_EQ(OpenJTalkEngine::splitForSpeech(QString::fromUtf8(c.text)), expected);
    }
    // Text without a single mark has to be cut by length alone. What goes beyond the limit for one
    // speech is dropped, and the rest must come through with no character lost between the pieces.
    const QStringList longText = OpenJTalkEngine::splitForSpeech(QString(100000, QChar(u'あ')));
    qsizetype total = 0;
    for (const QString& p : longText) {
        EXPECT_LE(p.size(), OpenJTalkEngine::kMaxPieceChars);
        total += p.size();
    }
    EXPECT_EQ(total, OpenJTalkEngine::kMaxSpeechChars);
}

TEST(EngineSound, CutsSilenceAroundTheSpeech)
{
    // At this rate the loud part runs from frame 7200 up to frame 12000.
    const int rate = 24000;
    std::vector<qint16> s(rate, 0); // one second, loud from 300 ms to 500 ms
    for (int i = rate * 3 / 10; i < rate / 2; ++i)
        s[std::size_t(i)] = qint16(i % 2 ? 8000 : -8000);
    const auto trimmed = OpenJTalkEngine::trimSilence(wav16(rate, s), 100);
    ASSERT_TRUE(trimmed);
    // 10 ms before, 200 ms of sound, 100 ms after.
    EXPECT_EQ(frames(*trimmed), rate * 310 / 1000);
    EXPECT_EQ(qFromLittleEndian<quint32>(trimmed->constData() + 24), quint32(rate));

    // A level of 3 still counts as silence. Pure silence is no error: it gives a valid file
    // without frames, whereas unreadable input gives no result at all.
    const auto silent = OpenJTalkEngine::trimSilence(wav16(rate, std::vector<qint16>(500, 3)), 100);
    ASSERT_TRUE(silent);
    EXPECT_EQ(frames(*silent), 0);

    QByteArray oversized = wav16(rate, s);
    qToLittleEndian(quint32(0x7fffffff), oversized.data() + 40); // data size beyond the file
    const auto cut = OpenJTalkEngine::trimSilence(oversized, 0);
    ASSERT_TRUE(cut);
    // The size in the header is not believed beyond the bytes that are really there.
    EXPECT_LE(cut->size(), oversized.size());

    QByteArray eightBit = wav16(rate, s);
    // Offset 34 holds the bits per sample; only 16-bit sound is accepted.
    qToLittleEndian(quint16(8), eightBit.data() + 34);
    // Besides the 8-bit file these are no data, a bare tag, a header cut inside its format chunk,
    // and a chunk whose size of 0xffffffff would overflow a careless offset calculation.
    for (const QByteArray& bad : {QByteArray(), QByteArray("RIFF"), wav16(rate, s).left(30), eightBit,
                                  QByteArray("RIFF\0\0\0\0WAVEfmt \xff\xff\xff\xff", 20)}) {
        EXPECT_FALSE(OpenJTalkEngine::trimSilence(bad, 0));
    }
}

TEST_F(EngineTest, SettingsAreReadClampedAndApplied)
{
    {
        // The inner block closes the file, and so writes it out, before the engine reads it.
        QFile ini(dir.filePath(QStringLiteral("voice.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[Voice]\nspeed=3\npitch=-40\nvolume_db=nan\nvoice=/no/such.htsvoice\n");
    }
    auto e = engine(config(script("ok.sh", "exit 0\n")));
    ASSERT_TRUE(e->create());
    // Values out of range move to the nearest limit, 3 to 2.0 and -40 to -12.0, while one that is
    // not a number becomes 0.
    EXPECT_EQ(e->settings().speed, 2.0);
    EXPECT_EQ(e->settings().pitch, -12.0);
    EXPECT_EQ(e->settings().volumeDb, 0.0);
    EXPECT_FALSE(e->activeVoice().isEmpty()) << "a chosen voice that is gone falls back to one found";
    // A voice file that exists but lies outside the folders searched is not used either.
    QFile outside(dir.filePath(QStringLiteral("outside.htsvoice")));
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.write("v");
    outside.close();
    VoiceSettings elsewhere = e->settings();
    elsewhere.voicePath = outside.fileName();
    e->setSettings(elsewhere, false);
    EXPECT_NE(e->activeVoice(), QFileInfo(outside).absoluteFilePath());
    EXPECT_FALSE(e->activeVoice().isEmpty());
    // Each check below takes an option together with the argument behind it, since the value must
    // directly follow its option.
    QStringList args = e->synthesisArguments();
    EXPECT_EQ(args.mid(args.indexOf(QStringLiteral("-r")), 2),
              (QStringList{QStringLiteral("-r"), QStringLiteral("2.00")}));

    VoiceSettings s;
    s.speed = 0.8;
    s.pitch = 3;
    s.volumeDb = -6;
    // With true the settings also reach the file, from which the next line reads them back.
    ASSERT_TRUE(e->setSettings(s, true));
    EXPECT_EQ(loadVoiceSettings(dir.filePath(QStringLiteral("voice.ini"))).pitch, 3.0);
    args = e->synthesisArguments();
    EXPECT_EQ(args.mid(args.indexOf(QStringLiteral("-fm")), 2),
              (QStringList{QStringLiteral("-fm"), QStringLiteral("3.00")}));
    EXPECT_EQ(args.mid(args.indexOf(QStringLiteral("-g")), 2),
              (QStringList{QStringLiteral("-g"), QStringLiteral("-6.00")}));
}

TEST_F(EngineTest, RealSynthesisProducesTrimmedSpeechPieces)
{
    if (!voicesInstalled())
        GTEST_SKIP() << "voices not installed (tools/fetch-voices.sh)";
    auto cfg = config();
    // Real synthesis can take longer than the 400 ms meant for the scripts.
    cfg.timeoutMs = 10000;
    auto e = engine(cfg);
    if (!e->create())
        GTEST_SKIP() << "open_jtalk or its dictionary not installed";
    Counter started(e.get(), &OpenJTalkEngine::speechStarted);
    // A request right after another replaces it: only the second is heard.
    e->speak(QString::fromUtf8("ご乗車ありがとうございます。"));
    e->speak(QString::fromUtf8("次は、市役所前です。"));
    ASSERT_TRUE(waitFor([&] { return !e->busy(); }, 10000));
    // The second text splits into two pieces, "次は、" and "市役所前です。", and each gives a clip. A third
    // clip would come from the replaced request. The start is signalled once per request, not per
    // piece.
    ASSERT_EQ(clips->size(), 2u);
    EXPECT_EQ(started.value(), 1);
    for (const QByteArray& clip : *clips) {
        EXPECT_EQ(qFromLittleEndian<quint32>(clip.constData() + 24), 24000u);
        EXPECT_GT(rms(clip), 300.0) << "speech, not silence";
        // The synthesiser's leading pause is gone: sound within the first 20 ms.
        bool early = false;
        // 480 frames are 20 ms at 24000 a second. The trimming keeps 10 ms ahead of the sound, so
        // a sample above the threshold is due within them.
        for (int i = 0; i < 480 && i < frames(clip); ++i)
            early =
                early || std::abs(qint16(qFromLittleEndian<quint16>(clip.constData() + 44 + 2 * i))) > 256;
        EXPECT_TRUE(early);
    }
    // Both pieces together; the wide bounds allow for differences between voices.
    const double seconds = double(frames((*clips)[0]) + frames((*clips)[1])) / 24000.0;
    EXPECT_GT(seconds, 1.0);
    EXPECT_LT(seconds, 3.0);
}

TEST_F(EngineTest, SpeakingAndProbingMakeNoFile)
{
    // The sound and the analysis come through pipes; with a temporary
    // folder of its own, the engine leaves it as empty as it found it.
    QTemporaryDir temp;
    const QByteArray oldTmp = qgetenv("TMPDIR");
    // Set before the engine exists, so that the processes it starts inherit the folder.
    qputenv("TMPDIR", QFile::encodeName(temp.path()));
    // A failed assertion or a skip returns from the middle of the test, and the destructor puts
    // the variable back then too. It is declared after temp, so this happens before the folder is
    // deleted.
    struct Restore {
        QByteArray value;
        ~Restore() { qputenv("TMPDIR", value); }
    } restore{oldTmp};
    auto cfg = config(voicesInstalled() ? QString() : script("fake.sh", "cat >/dev/null\nexit 0\n"));
    cfg.timeoutMs = 10000;
    auto e = engine(cfg);
    if (!e->create())
        GTEST_SKIP() << "open_jtalk or its dictionary not installed";
    Counter started(e.get(), &OpenJTalkEngine::speechStarted);
    Counter failed(e.get(), &OpenJTalkEngine::synthesisFailed);
    e->speak(QString::fromUtf8("次は、市役所前です。"));
    ASSERT_TRUE(waitFor([&] { return !e->busy(); }, 10000));
    if (voicesInstalled()) {
        EXPECT_EQ(started.value(), 1);
    }
    // The probe works through the engine, so it is declared after it and destroyed before it.
    PronunciationProbe probe(*e);
    bool done = false;
    QObject::connect(&probe, &PronunciationProbe::finished, [&](const QString&) { done = true; });
    probe.start(QString::fromUtf8("港町"));
    ASSERT_TRUE(waitFor([&] { return done; }, 5000));
    // Hidden files count as well. The names are joined into one text, so a failure shows what was
    // left behind.
    auto left = [&] {
        QStringList names =
            QDir(temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        // Qt's own stand-in for a missing runtime folder is not ours.
        names.removeIf([](const QString& n) { return n.startsWith(QLatin1String("runtime-")); });
        return names.join(u' ').toStdString();
    };
    // While the engine lives (a program killed now leaves what is there), and after.
    EXPECT_EQ(left(), "");
    e->release();
    EXPECT_EQ(left(), "");
}

TEST_F(EngineTest, TheProbeReportsTheRealSynthesisersPronunciation)
{
    if (!voicesInstalled())
        GTEST_SKIP() << "voices not installed (tools/fetch-voices.sh)";
    auto e = engine(config());
    if (!e->create())
        GTEST_SKIP() << "open_jtalk or its dictionary not installed";
    PronunciationProbe probe(*e);
    QStringList results;
    QObject::connect(&probe, &PronunciationProbe::finished, [&](const QString& p) { results << p; });
    // Two pieces, as the text would be spoken; nothing is heard.
    probe.start(QString::fromUtf8("次は、北山口です。"));
    ASSERT_TRUE(waitFor([&] { return !results.isEmpty(); }, 5000));
    // The pieces come back joined in one result with their marks kept, and the particle は appears
    // as it is spoken, ワ.
    EXPECT_EQ(results.first(), QString::fromUtf8("ツギワ、キタヤマ クチデス。"));
    EXPECT_TRUE(clips->empty());

    // A new start abandons the one running: only the second result comes.
    results.clear();
    probe.start(QString::fromUtf8("港町"));
    probe.start(QString::fromUtf8("ミナトマチ"));
    ASSERT_TRUE(waitFor([&] { return !results.isEmpty(); }, 5000));
    // Gives a late result of the abandoned start time to arrive.
    EXPECT_FALSE(waitFor([&] { return results.size() > 1; }, 300));
    EXPECT_EQ(results, QStringList{QString::fromUtf8("ミナトマチ")});
}

} // namespace
