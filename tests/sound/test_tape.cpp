// The announcement tape's steps over a recording sound player and a voice
// engine that only records what it is asked.
#include "reslib/Cp932.h"
#include "sound/AnnouncementTape.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velodna;

namespace {

// The log belongs to the fixture and is only borrowed here, so calls from an engine that
// makeTape() replaces stay in the same list, in the order they were made.
struct FakeEngine final : VoiceEngine {
    // With creatable false, create() still logs "create" but returns false. An empty log therefore
    // proves that create() was not even called, which is different from a failed start.
    explicit FakeEngine(std::vector<std::string>& log, bool creatable = true) : log(log), creatable(creatable)
    {
    }
    bool create() override
    {
        log.push_back("create");
        return creatable;
    }
    void speak(const QString& text) override { log.push_back("speak " + text.toStdString()); }
    void stop() override { log.push_back("stop"); }
    // Polling the status is not logged, so it does not appear in the expected call lists. The
    // value -1 makes the tape send one more "stop" after speaking.
    qint32 status() const override { return statusValue; }
    void release() override { log.push_back("release"); }
    std::vector<std::string>& log;
    bool creatable;
    qint32 statusValue = 0;
};

// Each setter keeps just the latest value, while reading problems are collected in a list, because
// the tests count how often one is reported.
struct FakeView final : TapeView {
    void setTapeGroupEnabled(bool e) override { groupEnabled = e; }
    void setTapeGroupCaption(const QString& c) override { caption = c; }
    void setTapeButtonsEnabled(bool e) override { buttonsEnabled = e; }
    void reportReadingProblems(const QString& m) override { reports.push_back(m); }
    void showTapePosition(const QString& text) override { position = text; }
    bool groupEnabled = false;
    QString position;
    std::vector<QString> reports;
    QString caption = QString::fromUtf8(kTapeCaptionUnavailable);
    bool buttonsEnabled = false;
};

class TapeTest : public ::testing::Test {
  protected:
    // Slot 3 holds the fixed sound. Slots 4 to 6 answer to sound flags 1 to 3, so flag n picks
    // slot n + 3: flag 3 on entry 4 plays three.wav from slot 6.
    void SetUp() override
    {
        options.txtSelectSound[3] = QStringLiteral("always.wav");
        options.txtSelectSound[4] = QStringLiteral("one.wav");
        options.txtSelectSound[5] = QStringLiteral("two.wav");
        options.txtSelectSound[6] = QStringLiteral("three.wav");
        useFlagSounds();
        makeTape(true);
    }

    // A test may call this again to get a fresh tape, for instance over an engine that cannot be
    // created. The view, options, log and recorded sounds carry over from the tape before.
    void makeTape(bool creatable)
    {
        auto e = std::make_unique<FakeEngine>(log, creatable);
        // The raw pointer has to be taken before std::move leaves e empty. Ownership goes to the
        // tape, and the pointer only lets a test steer the engine.
        engine = e.get();
        // The options are handed over as a callable that returns the fixture's own object, so a
        // test can change them after the tape is built and the next step sees the change.
        tape = std::make_unique<AnnouncementTape>(
            sound, [this]() -> const OptionSet& { return options; }, view, std::move(e));
        // The lambda reads osName when it is called, so a test can still set another name after
        // SetUp() has made the tape.
        tape->setOsInfoSource([this] { return osName; });
    }

    // These two switches are set as opposites. With [3] the sound follows each entry's flag; with
    // [2] a forward step plays slot 3 whatever the flag.
    void useFlagSounds()
    {
        options.Option2[2] = false;
        options.Option2[3] = true;
    }

    // The text is encoded as CP932, which the tape reader expects. The function must return void
    // because ASSERT_TRUE leaves it with a plain return.
    void write(const QString& name, const char* utf8)
    {
        QFile f(QDir(dir.path()).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(toCp932(QString::fromUtf8(utf8)));
    }

    // Entry n speaks "tN"; sound flags 1, 0, 4, 3, 2 and step flags 1, 2, 0, 1, 0.
    void loadFive()
    {
        // The fields are text, step flag, sound flag: "t4,1,3" is step flag 1 and sound flag 3.
        // Opening with WriteOnly truncates the file, so a test can call this repeatedly.
        write(QStringLiteral("5tp.csv"), "t1,1,1\r\nt2,2,0\r\nt3,0,4\r\nt4,1,3\r\nt5,0,2\r\n");
        tape->LoadTape(dir.path(), QStringLiteral("5"));
        ASSERT_EQ(tape->TapeCount(), 5);
        // Whatever starting and loading recorded is dropped, so later expectations list only the
        // steps of the test itself. The view's reports are kept.
        log.clear();
        sound.calls.clear();
    }

    // Only channel and path are joined; the synchronous flag and the pause are checked on
    // sound.calls directly.
    std::vector<QString> soundsPlayed() const
    {
        std::vector<QString> r;
        for (const auto& c : sound.calls)
            r.push_back(c.channel + u' ' + c.path);
        return r;
    }

    QTemporaryDir dir;
    OptionSet options;
    RecordingSoundPlayer sound;
    FakeView view;
    std::vector<std::string> log;
    FakeEngine* engine = nullptr;
    QString osName = QStringLiteral("Debian GNU/Linux 12 (bookworm)");
    // This is declared last so that it is destroyed first: the tape works with the sound player,
    // view, options and log above.
    std::unique_ptr<AnnouncementTape> tape;
};

TEST_F(TapeTest, StartingTheEngineSetsTheGroup)
{
    tape->StartVoiceEngine();
    EXPECT_EQ(tape->VoiceAvailable(), -1);
    EXPECT_TRUE(view.groupEnabled);
    EXPECT_EQ(view.caption, QString::fromUtf8("音合使用可"));
    EXPECT_FALSE(view.buttonsEnabled) << "the buttons wait for a loaded tape";

    // The view still shows the enabled group and the "available" caption from the first tape, so
    // the checks below prove that a failed start switches both back.
    makeTape(false);
    tape->StartVoiceEngine();
    EXPECT_EQ(tape->VoiceAvailable(), 0);
    EXPECT_FALSE(view.groupEnabled);
    EXPECT_EQ(view.caption, QString::fromUtf8("音合使用不可"));
}

TEST_F(TapeTest, OneSystemNeverGetsTheTape)
{
    osName = QStringLiteral("Windows Vista");
    tape->StartVoiceEngine();
    EXPECT_EQ(tape->VoiceAvailable(), 0);
    EXPECT_EQ(view.caption, QString::fromUtf8("音合使用不可"));
    EXPECT_TRUE(log.empty()) << "the engine is not even created";
    // The file is well formed, so a count of 0 comes from the refused system and not from a parse
    // error.
    write(QStringLiteral("1tp.csv"), "a,0,0\r\n");
    tape->LoadTape(dir.path(), QStringLiteral("1"));
    EXPECT_EQ(tape->TapeCount(), 0);
    EXPECT_FALSE(view.groupEnabled);
}

TEST_F(TapeTest, LoadingEnablesTheButtonsAndRewinds)
{
    tape->StartVoiceEngine();
    loadFive();
    EXPECT_TRUE(view.groupEnabled);
    EXPECT_TRUE(view.buttonsEnabled);
    EXPECT_EQ(tape->GetTapePosition(), 0);
    tape->TapeForward();
    tape->TapeForward();
    loadFive();
    EXPECT_EQ(tape->GetTapePosition(), 0);
}

TEST_F(TapeTest, LoadingWithoutAnEngineLeavesTheGroupOff)
{
    makeTape(false);
    tape->StartVoiceEngine();
    // loadFive() itself asserts five entries, so a tape does load without a working engine; only
    // the controls stay off.
    loadFive();
    EXPECT_FALSE(view.groupEnabled);
    EXPECT_FALSE(view.buttonsEnabled);
}

TEST_F(TapeTest, AFailedLoadKeepsThePreviousTapeAndDisablesTheGroup)
{
    tape->StartVoiceEngine();
    loadFive();
    tape->TapeForward();
    tape->TapeForward();
    // Route 6 fails because its second line has two fields instead of three, and route 404 fails
    // because it has no file.
    write(QStringLiteral("6tp.csv"), "a,0,0\r\nb,0\r\n");
    for (const char* route : {"6", "404"}) {
        SCOPED_TRACE(route);
        // The previous round switched the group off, so it is set again here; otherwise the second
        // round would pass without the load doing anything.
        view.groupEnabled = true;
        tape->LoadTape(dir.path(), QString::fromLatin1(route));
        EXPECT_FALSE(view.groupEnabled);
        EXPECT_TRUE(view.buttonsEnabled) << "the buttons keep their state";
        EXPECT_EQ(tape->TapeCount(), 5);
        EXPECT_EQ(tape->entries()[0].Text, QStringLiteral("t1"));
        EXPECT_EQ(tape->GetTapePosition(), 2);
    }
}

TEST_F(TapeTest, TwoLoadsInARowKeepOnlyTheSecondFile)
{
    tape->StartVoiceEngine();
    loadFive();
    write(QStringLiteral("12Tp.csv"), "x,0,0\r\ny,1,0\r\n");
    tape->LoadTape(dir.path() + u'/', QStringLiteral("12")); // route text 00012
    EXPECT_EQ(tape->TapeCount(), 2);
    // Entry 2 had step flag 2 on the first tape, so the 1 can only come from the second file.
    EXPECT_EQ(tape->GetStepFlag(2), 1);
    EXPECT_EQ(tape->GetStepFlag(3), 0);
}

TEST_F(TapeTest, ForwardSpeaksEachEntryAfterItsFlagSound)
{
    tape->StartVoiceEngine();
    loadFive();
    for (int i = 0; i < 5; ++i)
        tape->TapeForward();
    // Every entry is preceded by a "stop", which ends the speech before it. The sounds come from
    // t1 (flag 1), t4 (flag 3) and t5 (flag 2), in that order.
    EXPECT_EQ(log, (std::vector<std::string>{"stop", "speak t1", "stop", "speak t2", "stop", "speak t3",
                                             "stop", "speak t4", "stop", "speak t5"}));
    // Flags 0 and 4 choose no sound, but their text is still spoken.
    EXPECT_EQ(soundsPlayed(),
              (std::vector<QString>{QStringLiteral("S3 one.wav"), QStringLiteral("S3 three.wav"),
                                    QStringLiteral("S3 two.wav")}));
    EXPECT_EQ(tape->GetTapePosition(), 5);
}

TEST_F(TapeTest, ForwardAtTheEndDoesNothing)
{
    tape->StartVoiceEngine();
    loadFive();
    for (int i = 0; i < 5; ++i)
        tape->TapeForward();
    log.clear();
    sound.calls.clear();
    tape->TapeForward();
    EXPECT_EQ(tape->GetTapePosition(), 5);
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(sound.calls.empty());
}

// Going back from position 0 moves to 1, and from 1 it stays there, silently both times. The next
// forward step then goes to entry 2, so t1 is never spoken.
TEST_F(TapeTest, BackAtTheStartStopsAtEntryOne)
{
    tape->StartVoiceEngine();
    loadFive();
    tape->TapeBack(); // right after the load
    EXPECT_EQ(tape->GetTapePosition(), 1);
    tape->TapeBack(); // at entry 1
    EXPECT_EQ(tape->GetTapePosition(), 1);
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(sound.calls.empty());
    tape->TapeForward();
    EXPECT_EQ(log, (std::vector<std::string>{"stop", "speak t2"}));
}

// The position is the number of the entry reached last, and the view shows the one after it.
// Position 0 reads 1/5, one step back gives position 1 and 2/5, two steps forward give 3 and 4/5,
// and position 5 shows the end text.
TEST_F(TapeTest, TheViewShowsWhichAnnouncementComesNext)
{
    tape->StartVoiceEngine();
    loadFive();
    EXPECT_EQ(view.position, QStringLiteral("次の放送 1/5：t1"));
    tape->TapeBack(); // right after the load the tape moves to entry 1, unspoken
    EXPECT_EQ(view.position, QStringLiteral("次の放送 2/5：t2"));
    tape->TapeForward();
    tape->TapeForward();
    EXPECT_EQ(view.position, QStringLiteral("次の放送 4/5：t4"));
    tape->TapeForward();
    tape->TapeForward();
    EXPECT_EQ(view.position, QStringLiteral("放送テープの終わりです（5/5）"));
    tape->TapeBack();
    EXPECT_EQ(view.position, QStringLiteral("次の放送 5/5：t5"));

    // The ideographic space is shown as an ordinary one, and an ellipsis replaces the text from
    // the first full stop on.
    const std::vector<TapeEntry> long_{
        {QStringLiteral("次は　本町一丁目、本町一丁目です。お降りの方は"), 0, 0}};
    EXPECT_EQ(tapePositionText(long_, 0),
              QStringLiteral("次の放送 1/1：次は 本町一丁目、本町一丁目です…"));
    EXPECT_EQ(tapePositionText({}, 0), QString());
}

// Forward steps play on channel S3 and backward steps on S2. The seven steps give five sounds:
// four fixed ones going forward, then only entry 1's on the way back.
TEST_F(TapeTest, AlwaysSoundAppliesToForwardOnly)
{
    options.Option2[2] = true;
    options.Option2[3] = false;
    tape->StartVoiceEngine();
    loadFive();
    tape->TapeForward();
    tape->TapeForward(); // flag 0: the fixed sound all the same
    tape->TapeForward();
    tape->TapeForward(); // entry 4
    tape->TapeBack();    // entry 3, flag 4: no sound
    tape->TapeBack();    // entry 2, flag 0: no sound
    tape->TapeBack();    // entry 1, flag 1
    EXPECT_EQ(soundsPlayed(),
              (std::vector<QString>{QStringLiteral("S3 always.wav"), QStringLiteral("S3 always.wav"),
                                    QStringLiteral("S3 always.wav"), QStringLiteral("S3 always.wav"),
                                    QStringLiteral("S2 one.wav")}));
}

TEST_F(TapeTest, TheSoundIsSynchronousWhenSoSelected)
{
    tape->StartVoiceEngine();
    for (const bool sync : {true, false}) {
        // Reloading rewinds the tape and clears the recorded sounds, so each round plays exactly
        // one, that of t1. The options change after the load and still take effect.
        loadFive();
        options.Option7[0] = sync;
        options.Option7[1] = !sync;
        tape->TapeForward();
        ASSERT_EQ(sound.calls.size(), 1u);
        EXPECT_EQ(sound.calls[0].synchronous, sync ? -1 : 0);
        EXPECT_EQ(sound.calls[0].pauseMs, 0);
    }
}

TEST_F(TapeTest, FlagsOutsideTheTapeAreZero)
{
    tape->StartVoiceEngine();
    loadFive();
    // Entries are numbered from 1, so with five of them 0 and 6 are the nearest numbers outside.
    for (const qint32 n : {-1, 0, 6, 1 << 30}) {
        EXPECT_EQ(tape->GetStepFlag(n), 0);
        EXPECT_EQ(tape->GetSoundFlag(n), 0);
    }
    EXPECT_EQ(tape->GetStepFlag(1), 1);
    EXPECT_EQ(tape->GetSoundFlag(4), 3);
}

TEST_F(TapeTest, SpeechIsStoppedAgainWhenTheEngineAsks)
{
    tape->StartVoiceEngine();
    loadFive();
    engine->statusValue = -1;
    tape->SpeakEntry(3);
    EXPECT_EQ(log, (std::vector<std::string>{"stop", "speak t3", "stop"}));
    log.clear();
    // The first "stop" is sent before the entry number matters. With nothing spoken there is no
    // second "stop", although the status is still -1.
    tape->SpeakEntry(9);
    EXPECT_EQ(log, (std::vector<std::string>{"stop"})) << "no entry 9 to speak";
}

TEST_F(TapeTest, StopAdjustAndRelease)
{
    int dialogs = 0;
    tape->setAdjustDialogHook([&] { ++dialogs; });
    tape->StartVoiceEngine();
    log.clear();
    tape->StopSpeech();
    tape->AdjustVoice();
    EXPECT_EQ(dialogs, 1);
    tape->ReleaseVoiceEngine();
    EXPECT_EQ(log, (std::vector<std::string>{"stop", "release"}));
    EXPECT_EQ(tape->VoiceAvailable(), -1) << "availability is fixed at start";
    // After the release nothing reaches the engine any more.
    loadFive();
    // The tape itself still moves without an engine, from position 0 to 1.
    tape->TapeForward();
    tape->StopSpeech();
    tape->AdjustVoice();
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(tape->GetTapePosition(), 1);
}

TEST_F(TapeTest, ReadingOverridesRewriteOnlyWhatIsSpoken)
{
    tape->StartVoiceEngine();
    QFile r(QDir(dir.path()).filePath(QStringLiteral("readings.txt")));
    ASSERT_TRUE(r.open(QIODevice::WriteOnly));
    // "t1" becomes "tee one" and not "tee1", and the t in the replacement is not rewritten again.
    // "t2" matches only the shorter key and becomes "tee2".
    r.write("t1=tee one\nt=tee\n");
    r.close();
    loadFive();
    tape->TapeForward();
    tape->TapeForward();
    EXPECT_EQ(log, (std::vector<std::string>{"stop", "speak tee one", "stop", "speak tee2"}));
    EXPECT_EQ(tape->entries()[0].Text, QStringLiteral("t1")) << "the tape keeps the written text";
    EXPECT_TRUE(view.reports.empty());
}

TEST_F(TapeTest, ADamagedReadingFileIsReportedOncePerReadAndSpeechGoesOn)
{
    tape->StartVoiceEngine();
    const QString path = QDir(dir.path()).filePath(QStringLiteral("readings.txt"));
    auto writeReadings = [&](const QByteArray& bytes, int secondsAhead) {
        QFile r(path);
        ASSERT_TRUE(r.open(QIODevice::WriteOnly | QIODevice::Truncate));
        r.write(bytes);
        ASSERT_TRUE(r.setFileTime(QDateTime::currentDateTime().addSecs(secondsAhead),
                                  QFileDevice::FileModificationTime));
    };
    writeReadings("t1=one\nbroken line\n", 0);
    loadFive();
    ASSERT_EQ(view.reports.size(), 1u) << "reported when the tape is loaded";
    EXPECT_TRUE(view.reports[0].contains(QString::fromUtf8("2 行目")));
    tape->TapeForward();
    tape->TapeForward();
    EXPECT_EQ(view.reports.size(), 1u) << "not again while the file is unchanged";
    EXPECT_EQ(log, (std::vector<std::string>{"stop", "speak one", "stop", "speak t2"}));

    // Edited while the route runs: read again at the next announcement,
    // reported, and that announcement already uses the new file.
    writeReadings("t3=three\n=x\n", 10);
    log.clear();
    tape->TapeForward();
    ASSERT_EQ(view.reports.size(), 2u);
    EXPECT_TRUE(view.reports[1].contains(QString::fromUtf8("2 行目")));
    EXPECT_EQ(log, (std::vector<std::string>{"stop", "speak three"}));
}

} // namespace
