// The order of media requests a play sends, on the recording back end.
#include "common/Clock.h"
#include "sound/RecordingMediaBackend.h"
#include "sound/SoundChannels.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

using namespace velodna;

namespace {

// Fixture in which SoundChannels sends its requests to a back end that logs each one as text,
// while a clock adds up the waits instead of spending them. A test can thus compare the exact
// order of requests and the time waited, with no sound device.
class ChannelsTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // Makes a one-byte file, because a play sends nothing for a path that is not an existing file.
    // The content is no real sound, so only the name can decide the kind. The file is closed, and
    // so written out, when f goes out of scope.
    QString touch(const QString& name)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
        return path;
    }
    static QString alias(const char* channel) { return SoundChannels::aliasOf(QString::fromLatin1(channel)); }

    QTemporaryDir dir;
    RecordingMediaBackend media;
    ManualClock clock;
    // Declared last because it is built from media and clock, which must exist before it and
    // outlive it.
    SoundChannels channels{media, &clock};
};

TEST_F(ChannelsTest, AliasIsExecutableNameAndChannel)
{
    EXPECT_EQ(SoundChannels::aliasOf(QStringLiteral("S3")), QStringLiteral("sound_test_channelsS3"));
}

TEST_F(ChannelsTest, KindFromLastThreeCharacters)
{
    // The last three characters decide, in either case and without needing a dot. "chimewav" ends
    // in "wav" and counts, while "a.wave" ends in "ave" and "a.wav " in "av " and do not. A path
    // shorter than three characters has no kind.
    const struct {
        const char* path;
        std::optional<MediaKind> kind;
    } cases[] = {
        {"a.wav", MediaKind::Wave},
        {"a.Wav", MediaKind::Wave},
        {"a.MP3", MediaKind::Mpeg},
        {"a.mid", MediaKind::Sequencer},
        {"a.MiD", MediaKind::Sequencer},
        {"chimewav", MediaKind::Wave},
        {"a.wave", std::nullopt},
        {"a.midi", std::nullopt},
        {"a.ogg", std::nullopt},
        {"a.wav ", std::nullopt},
        {"wa", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mediaKindOfPath(QString::fromLatin1(c.path)), c.kind) << c.path;
}

TEST_F(ChannelsTest, AsynchronousPlaySequence)
{
    const struct {
        const char* name;
        const char* type;
    } cases[] = {{"chime.wav", "waveaudio"},
                 {"click.Wav", "waveaudio"},
                 {"fanfare.mp3", "mpegvideo"},
                 {"tune.mid", "sequencer"},
                 {"with space.WAV", "waveaudio"}};
    for (const auto& c : cases) {
        // The log runs on from case to case, so it is emptied to compare one play at a time.
        media.log.clear();
        const QString path = touch(QString::fromUtf8(c.name));
        channels.PlayOnChannel(path, QStringLiteral("S1"), 0, 500);
        const QString a = alias("S1");
        // The close frees the alias before the open takes it again, and the quotes keep a path
        // with spaces in one piece. The stop before the play belongs to the asynchronous form
        // only.
        EXPECT_EQ(
            media.log,
            (QStringList{
                "close " + a,
                QStringLiteral("open \"%1\" type %2 alias %3 wait").arg(path, QString::fromLatin1(c.type), a),
                "stop " + a, "play " + a + " from 0"}))
            << c.name;
    }
    // An asynchronous play only yields; its pause is not slept.
    EXPECT_EQ(clock.totalWaitedMs(), 0);
}

TEST_F(ChannelsTest, SynchronousPlayWaitsThenPauses)
{
    const QString path = touch(QStringLiteral("step.wav"));
    // Both -1 and 1 ask for a synchronous play; 0 is the asynchronous one.
    for (qint16 sync : {qint16(-1), qint16(1)}) {
        media.log.clear();
        // The clock's total grows over both passes, so each is measured from its own start: 250
        // each, 500 at the end.
        const qint64 before = clock.totalWaitedMs();
        channels.PlayOnChannel(path, QStringLiteral("S2"), sync, 250);
        const QString a = alias("S2");
        EXPECT_EQ(media.log,
                  (QStringList{"close " + a,
                               QStringLiteral("open \"%1\" type waveaudio alias %2 wait").arg(path, a),
                               "play " + a + " from 0 wait"}));
        EXPECT_EQ(clock.totalWaitedMs() - before, 250);
    }
}

TEST_F(ChannelsTest, NothingSentWithoutAFile)
{
    // A folder with a sound's name exists but is not a file, so a check for mere existence would
    // let it through.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.wav")));
    for (const QString& path : {QString(), dir.filePath(QStringLiteral("missing.wav")),
                                dir.filePath(QStringLiteral("folder.wav"))}) {
        channels.PlayOnChannel(path, QStringLiteral("S1"), -1, 100);
        EXPECT_TRUE(media.log.isEmpty()) << path.toStdString();
    }
    EXPECT_EQ(clock.totalWaitedMs(), 0);
}

TEST_F(ChannelsTest, UnsupportedKindOnlyClosesTheChannel)
{
    // These files all exist, so it is the kind alone that stops the play. The close still goes out
    // first, which ends whatever the channel was playing.
    for (const char* name : {"a.wave", "a.midi", "a.ogg", "a.txt"}) {
        media.log.clear();
        channels.PlayOnChannel(touch(QString::fromLatin1(name)), QStringLiteral("S3"), 0, 0);
        EXPECT_EQ(media.log, QStringList{"close " + alias("S3")}) << name;
    }
}

TEST_F(ChannelsTest, FailedOpenPlaysNothing)
{
    const QString path = touch(QStringLiteral("broken.mp3"));
    // The open of this path returns 57; a result other than zero counts as a failed open.
    media.openResults.insert(path, 57);
    channels.PlayOnChannel(path, QStringLiteral("S2"), -1, 300);
    // Only the close and the open are logged. The size is asserted because the next line reads the
    // second entry.
    ASSERT_EQ(media.log.size(), 2);
    EXPECT_TRUE(media.log[1].startsWith(QStringLiteral("open ")));
    EXPECT_EQ(clock.totalWaitedMs(), 0);
}

TEST_F(ChannelsTest, CloseAllThenPlayOpensAgain)
{
    channels.CloseAllChannels();
    EXPECT_EQ(media.log, (QStringList{"close " + alias("S1"), "close " + alias("S2"), "close " + alias("S3"),
                                      "close " + alias("S4")}));
    media.log.clear();
    channels.PlayOnChannel(touch(QStringLiteral("k.wav")), QStringLiteral("S4"), 0, 0);
    // Close, open, stop and play: the channel is closed once more although all were closed just
    // before.
    EXPECT_EQ(media.log.size(), 4);
    EXPECT_TRUE(media.log[1].startsWith(QStringLiteral("open ")));
}

// Time that moves only by waiting, telling the two kinds of wait apart; a
// hook runs inside each wait, as timers and accessibility requests do inside
// the real clock's nested event loop.
class WaitingClock final : public Clock {
  public:
    qint64 nowMs() const override { return now; }
    QDateTime currentDateTime() const override { return QDateTime(QDate(2026, 4, 1), QTime(9, 0)); }
    void waitExcludingInput(int ms) override
    {
        ++waits;
        longestWait = std::max(longestWait, ms);
        // Time moves before the hook runs, so whatever the hook does already sees the clock after
        // this wait.
        now += ms;
        painted += ms;
        if (duringWait)
            duringWait();
    }
    void sleepMs(int ms) override
    {
        now += ms;
        blocked += ms;
    }
    qint64 now = 0;
    qint64 painted = 0; // waited with the windows alive
    qint64 blocked = 0; // slept outright
    int waits = 0;
    int longestWait = 0;
    std::function<void()> duringWait;
};

TEST_F(ChannelsTest, SynchronousPlayKeepsTheWindowsAliveUntilTheSoundEnds)
{
    const QString step = touch(QStringLiteral("step.wav"));
    const QString other = touch(QStringLiteral("other.wav"));
    const struct {
        const char* what;
        std::function<void(SoundChannels&)> meanwhile;
        qint64 heard; // of the 1234 ms sound, before the play returns
    } cases[] = {
        {"nothing else happens", nullptr, 1234},
        {"a play on another channel",
         [&](SoundChannels& c) { c.PlayOnChannel(other, QStringLiteral("S1"), 0, 0); }, 1234},
        // What ran in the wait replaced the sound: the wait for it is over.
        {"a play on the same channel",
         [&](SoundChannels& c) { c.PlayOnChannel(other, QStringLiteral("S2"), 0, 0); }, 20},
        {"every channel closed", [](SoundChannels& c) { c.CloseAllChannels(); }, 20},
    };
    for (const auto& c : cases) {
        WaitingClock waiting;
        RecordingMediaBackend backend;
        SoundChannels sound(backend, &waiting);
        const qint64 endsAt = 1234;
        // What is left of the sound follows the clock: 1234 at the start, 1214 after one wait of
        // 20 ms, and never below 0.
        backend.remaining = [&](const QString&) { return int(std::max<qint64>(0, endsAt - waiting.now)); };
        // The hook runs in every wait, including those of the later pause, so the flag keeps the
        // interruption to the first one.
        bool once = false;
        waiting.duringWait = [&] {
            if (c.meanwhile && !once) {
                once = true;
                c.meanwhile(sound);
            }
        };
        sound.PlayOnChannel(step, QStringLiteral("S2"), -1, 250);
        // The pause follows even when the sound was replaced: 1234 + 250 = 1484 ms, or 20 + 250 =
        // 270 ms.
        EXPECT_EQ(waiting.painted, c.heard + 250) << c.what;
        EXPECT_EQ(waiting.blocked, 0) << c.what;
        // The windows are looked after every 20 ms.
        EXPECT_LE(waiting.longestWait, 250) << c.what;
        // A full sound needs at least 1234 / 20 = 61 waits, an interrupted one at least 1.
        EXPECT_GE(waiting.waits, int(c.heard / 20)) << c.what;
    }
}

} // namespace
