// Real sound through SDL2: the disk driver writes the mixed output of
// the audio device to a file, which these tests read back and measure.
#include "sound/SdlAudioDevice.h"
#include "sound/SdlMediaBackend.h"
#include "sound/SdlSpeechOutput.h"
#include "sound/SoundChannels.h"

#include "DiskCapture.h"
#include "common/TestFiles.h"
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <numbers>
#include <thread>

#include <sys/resource.h>
#include <unistd.h>

using namespace velodna;

namespace {

using disk_capture::captureDir;
using disk_capture::capturePath;
using velodna::testing::writeFile;
const bool kDiskDriver = disk_capture::useDiskDriver();

constexpr int kRate = 44100;

// Samples of the left channel written to the capture since a mark.
class Capture {
  public:
    Capture() { mark(); }
    void mark() { offset_ = QFileInfo(capturePath()).size() & ~qint64(3); }
    std::vector<float> since() const
    {
        QFile f(capturePath());
        std::vector<float> out;
        if (!f.open(QIODevice::ReadOnly) || !f.seek(offset_))
            return out;
        const QByteArray bytes = f.readAll();
        const auto* s = reinterpret_cast<const qint16*>(bytes.constData());
        for (qsizetype i = 0; i + 1 < bytes.size() / 2; i += 2)
            out.push_back(float(s[i]) / 32768.0f);
        return out;
    }

  private:
    qint64 offset_ = 0;
};

float peak(const std::vector<float>& s)
{
    float p = 0;
    for (float v : s)
        p = std::max(p, std::abs(v));
    return p;
}

// Relative strength of one frequency (Goertzel), normalised to a full-scale sine = 0.5.
float strength(const std::vector<float>& s, double hz)
{
    if (s.empty())
        return 0;
    const double w = 2 * std::numbers::pi * hz / kRate;
    const double c = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (float v : s) {
        const double s0 = v + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - c * s1 * s2;
    return float(std::sqrt(power) / double(s.size()));
}

void waitMs(int ms)
{
    QThread::msleep(static_cast<unsigned long>(ms));
}

// Room for the device buffer and the driver's file buffering.
constexpr int kSettleMs = 150;

class SdlTest : public ::testing::Test {
  public:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(kDiskDriver && captureDir().isValid());
        ASSERT_TRUE(fixtures.isValid());
        const QDir d(fixtures.path());
        tone1k = d.filePath(QStringLiteral("tone 1k.wav"));
        tone440 = d.filePath(QStringLiteral("a440.Wav"));
        long1k = d.filePath(QStringLiteral("long1k.wav"));
        long440 = d.filePath(QStringLiteral("long440.wav"));
        mp3 = d.filePath(QStringLiteral("tone1k.mp3"));
        midi = d.filePath(QStringLiteral("tune.MID"));
        sox({tone1k, "synth", "0.3", "sine", "1000", "vol", "0.5"});
        sox({tone440, "synth", "0.3", "sine", "440", "vol", "0.5"});
        sox({long1k, "synth", "1.5", "sine", "1000", "vol", "0.5"});
        sox({long440, "synth", "1.5", "sine", "440", "vol", "0.5"});
        surround = d.filePath(QStringLiteral("surround.wav"));
        ASSERT_EQ(
            QProcess::execute(QStringLiteral("sox"), {"-n", "-r", "48000", "-c", "6", "-b", "24", surround,
                                                      "synth", "0.3", "sine", "1000", "vol", "0.5"}),
            0);
        ASSERT_EQ(QProcess::execute(QStringLiteral("lame"), {"--quiet", "-b", "64", long1k, mp3}), 0);
        ASSERT_TRUE(writeFile(midi, midiFile(69, 480, 500000)));
        ASSERT_TRUE(sdlaudio::ensureOpen());
    }

    static void sox(QStringList args)
    {
        const QString out = args.takeFirst();
        ASSERT_EQ(QProcess::execute(QStringLiteral("sox"),
                                    QStringList{"-n", "-r", "22050", "-c", "1", "-b", "16", out} + args),
                  0);
    }

  public:
    // One piano note held for `ticks` at 480 ticks a quarter and the given tempo.
    static QByteArray midiFile(int note, quint32 ticks, quint32 usPerQuarter)
    {
        QByteArray track;
        track += QByteArray::fromHex("00FF5103");
        track += char(usPerQuarter >> 16);
        track += char(usPerQuarter >> 8);
        track += char(usPerQuarter);
        track += QByteArray::fromHex("00C000");
        track += QByteArray::fromHex("0090") + char(note) + char(100);
        QByteArray delta;
        for (quint32 v = ticks;; v >>= 7) {
            delta.prepend(char((v & 0x7F) | (delta.isEmpty() ? 0 : 0x80)));
            if (v < 0x80)
                break;
        }
        track += delta + QByteArray::fromHex("80") + char(note) + char(0);
        track += QByteArray::fromHex("00FF2F00");
        QByteArray file = QByteArray::fromHex("4D546864000000060000000101E0") + "MTrk";
        const quint32 n = quint32(track.size());
        file += char(n >> 24);
        file += char(n >> 16);
        file += char(n >> 8);
        file += char(n);
        return file + track;
    }

    void TearDown() override
    {
        channels.CloseAllChannels();
        waitMs(kSettleMs);
    }

    // The result of opening a file, once its decode is over.
    int opened(const QString& path, MediaKind kind)
    {
        const QString alias = QStringLiteral("probe");
        const int rc = media.open(alias, path, kind);
        return rc != 0 ? rc : media.waitOpened(alias);
    }

    static inline QTemporaryDir fixtures;
    static inline QString tone1k, tone440, long1k, long440, mp3, midi, surround;
    SdlMediaBackend media;
    SoundChannels channels{media};
};

TEST_F(SdlTest, EveryKindIsHeard)
{
    const struct {
        QString* path;
        double hz;
    } cases[] = {{&tone1k, 1000}, {&tone440, 440}, {&mp3, 1000}, {&midi, 0}, {&surround, 1000}};
    for (const auto& c : cases) {
        Capture capture;
        channels.PlayOnChannel(*c.path, QStringLiteral("S1"), 0, 0);
        // The sound starts once decoded, which is not at once for a file
        // that was not prepared.
        ASSERT_EQ(media.waitOpened(SoundChannels::aliasOf(QStringLiteral("S1"))), 0);
        waitMs(250 + kSettleMs);
        const std::vector<float> out = capture.since();
        EXPECT_GT(peak(out), 0.05f) << c.path->toStdString();
        if (c.hz > 0) {
            const double other = c.hz == 1000 ? 440 : 1000;
            EXPECT_GT(strength(out, c.hz), 10 * strength(out, other)) << c.path->toStdString();
        }
        channels.CloseAllChannels();
        waitMs(kSettleMs);
    }
}

TEST_F(SdlTest, DemoSoundsPlay)
{
    const QDir demo(QStringLiteral(VELODNA_SOURCE_DIR "/data/demo/sounds"));
    const QStringList names = demo.entryList({"*.wav", "*.mp3", "*.mid"}, QDir::Files);
    EXPECT_EQ(names.size(), 6);
    for (const QString& name : names) {
        Capture capture;
        channels.PlayOnChannel(demo.filePath(name), QStringLiteral("S3"), 0, 0);
        ASSERT_EQ(media.waitOpened(SoundChannels::aliasOf(QStringLiteral("S3"))), 0) << name.toStdString();
        waitMs(kSettleMs + 100);
        EXPECT_GT(peak(capture.since()), 0.02f) << name.toStdString();
        channels.CloseAllChannels();
    }
}

TEST_F(SdlTest, BadFilesAreSilent)
{
    const QDir d(fixtures.path());
    const QString text = d.filePath(QStringLiteral("x.wav"));
    const QString empty = d.filePath(QStringLiteral("empty.mp3"));
    const QString notMidi = d.filePath(QStringLiteral("song.mid"));
    const QString cutWave = d.filePath(QStringLiteral("cut.wav"));
    const QString wave = d.filePath(QStringLiteral("tone.wave"));
    const QString ogg = d.filePath(QStringLiteral("tone.ogg"));
    ASSERT_TRUE(writeFile(text, "This is not a sound.\r\n"));
    ASSERT_TRUE(writeFile(empty, QByteArray()));
    ASSERT_TRUE(writeFile(notMidi, "MThd but nothing after"));
    QFile whole(tone1k);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    ASSERT_TRUE(writeFile(cutWave, whole.read(30)));
    ASSERT_TRUE(QFile::copy(tone1k, wave) && QFile::copy(tone1k, ogg));

    for (const QString& path : {text, empty, notMidi, cutWave, wave, ogg}) {
        Capture capture;
        channels.PlayOnChannel(path, QStringLiteral("S1"), -1, 0);
        waitMs(200 + kSettleMs);
        EXPECT_LT(peak(capture.since()), 0.001f) << path.toStdString();
    }
    EXPECT_NE(opened(text, MediaKind::Wave), 0);
    // The door chime's bells still ring when its render is cut; none of that
    // may leak into the next file.
    ASSERT_EQ(
        opened(QStringLiteral(VELODNA_SOURCE_DIR "/data/demo/sounds/doorchime.mid"), MediaKind::Sequencer),
        0);
    EXPECT_NE(opened(notMidi, MediaKind::Sequencer), 0);
    EXPECT_NE(opened(empty, MediaKind::Mpeg), 0);
}

// A MIDI file whose one track holds `events` notes, `perTick` of them at
// each tick, the ticks `delta` apart.
QByteArray crowdedMidi(int events, int perTick, int delta)
{
    QByteArray track;
    for (int i = 0; i < events; ++i) {
        track += char(i % perTick == 0 && i > 0 ? delta : 0);
        track += i % 2 ? QByteArray::fromHex("803C00") : QByteArray::fromHex("903C64");
    }
    track += QByteArray::fromHex("00FF2F00");
    QByteArray file = QByteArray::fromHex("4D546864000000060000000101E0") + "MTrk";
    const quint32 n = quint32(track.size());
    for (int shift : {24, 16, 8, 0})
        file += char(n >> shift);
    return file + track;
}

TEST_F(SdlTest, OverlongAndCrowdedMidiFilesAreRefused)
{
    const QDir d(fixtures.path());
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        // Twenty minutes of one note from a file of a few dozen bytes.
        {"endless.mid", SdlTest::midiFile(60, 480 * 60, 8000000)},
        // A megabyte of notes at one instant, which the synthesiser's player
        // would take in one uninterruptible step.
        {"megabyte.mid", crowdedMidi(350000, 350000, 0)},
        {"instant.mid", crowdedMidi(2000, 2000, 0)},
        // Too many events altogether, each tick holding few.
        {"many.mid", crowdedMidi(250000, 4, 1)},
        // Thousands of events a second, for a few seconds.
        {"dense.mid", crowdedMidi(90000, 300, 10)},
    };
    for (const auto& c : cases) {
        const QString path = d.filePath(QString::fromLatin1(c.name));
        ASSERT_TRUE(writeFile(path, c.bytes));
        QElapsedTimer t;
        t.start();
        EXPECT_NE(opened(path, MediaKind::Sequencer), 0) << c.name;
        // Only a guard against a hang: the bench measures the time.
        EXPECT_LT(t.elapsed(), 10000) << c.name;
    }
}

TEST_F(SdlTest, DecodedSoundsKeepTheirWholeLength)
{
    // A square wave is loud at every sample, so a cut end shows in the last
    // frames; resampled sounds once lost their last 1024 frames.
    const struct {
        int rate, channels, bits;
        int frames;
    } cases[] = {{22050, 1, 16, 6615}, {48000, 2, 24, 4800}, {11025, 1, 8, 551}, {8000, 1, 16, 80},
                 {44100, 2, 16, 8820}};
    const QDir d(fixtures.path());
    for (const auto& c : cases) {
        const QString path = d.filePath(QStringLiteral("square%1.wav").arg(c.rate));
        ASSERT_EQ(QProcess::execute(QStringLiteral("sox"),
                                    {"-r", QString::number(c.rate), "-n", "-r", QString::number(c.rate), "-c",
                                     QString::number(c.channels), "-b",
                                     QString::number(c.bits), path, "synth", QStringLiteral("%1s").arg(c.frames),
                                     "square", "100", "vol", "0.5"}),
                  0);
        std::vector<unsigned char> pcm;
        ASSERT_EQ(sdlaudio::decode(path, MediaKind::Wave, pcm), 0) << c.rate;
        const int frameBytes = sdlaudio::outputChannels() * 2;
        const qint64 expected = (qint64(c.frames) * sdlaudio::outputRate() + c.rate / 2) / c.rate;
        EXPECT_EQ(qint64(pcm.size()) / frameBytes, expected) << c.rate;
        const auto* s = reinterpret_cast<const qint16*>(pcm.data());
        const qint64 samples = qint64(pcm.size()) / 2;
        int loud = 0;
        for (qint64 i = std::max<qint64>(0, samples - 20 * sdlaudio::outputChannels()); i < samples; ++i)
            loud += std::abs(s[i]) > 4000;
        EXPECT_GE(loud, 10 * sdlaudio::outputChannels()) << c.rate << ": the end is silent";
    }
}

#ifndef __SANITIZE_ADDRESS__
// The process's address space now, from /proc/self/statm.
qint64 virtualBytes()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    return f.readAll().split(' ').value(0).toLongLong() * sysconf(_SC_PAGESIZE);
}
#endif

TEST_F(SdlTest, AWaveChunkLongerThanTheFileIsCutToIt)
{
    // A header that claims nearly 4 GiB of samples: SDL would allocate all
    // of it before reading; the sound is what the file holds.
    QFile f(tone1k);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray bytes = f.readAll();
    const qsizetype data = bytes.indexOf("data");
    ASSERT_GT(data, 0);
    bytes.replace(data + 4, 4, QByteArray::fromHex("F0FFFFFF"));
    const QString path = QDir(fixtures.path()).filePath(QStringLiteral("claims.wav"));
    ASSERT_TRUE(writeFile(path, bytes));
    std::vector<unsigned char> pcm;
    {
        // Without a limit the allocation would succeed untouched; the fuzz
        // target's limit catches it in the sanitizer builds, where address
        // space is reserved by the gigabyte.
#ifndef __SANITIZE_ADDRESS__
        rlimit old{};
        ASSERT_EQ(getrlimit(RLIMIT_AS, &old), 0);
        rlimit tight = old;
        tight.rlim_cur = rlim_t(virtualBytes() + (1LL << 30));
        ASSERT_EQ(setrlimit(RLIMIT_AS, &tight), 0);
#endif
        const int rc = sdlaudio::decode(path, MediaKind::Wave, pcm);
#ifndef __SANITIZE_ADDRESS__
        setrlimit(RLIMIT_AS, &old);
#endif
        ASSERT_EQ(rc, 0);
    }
    const qint64 ms = qint64(pcm.size()) * 1000 / (sdlaudio::outputChannels() * 2 * sdlaudio::outputRate());
    EXPECT_NEAR(ms, 300, 5);
}

TEST_F(SdlTest, SecondPlayOnAChannelCutsTheFirst)
{
    channels.PlayOnChannel(long1k, QStringLiteral("S1"), 0, 0);
    waitMs(200);
    channels.PlayOnChannel(tone440, QStringLiteral("S1"), 0, 0);
    waitMs(300 + kSettleMs);
    // The long tone would still sound for another second had it not been cut.
    Capture capture;
    waitMs(400);
    EXPECT_LT(peak(capture.since()), 0.001f);
}

TEST_F(SdlTest, ChannelsOverlap)
{
    channels.PlayOnChannel(long1k, QStringLiteral("S1"), 0, 0);
    channels.PlayOnChannel(long440, QStringLiteral("S2"), 0, 0);
    waitMs(kSettleMs + 100);
    Capture capture;
    waitMs(400);
    const std::vector<float> out = capture.since();
    EXPECT_GT(strength(out, 1000), 0.1f);
    EXPECT_GT(strength(out, 440), 0.1f);
}

TEST_F(SdlTest, SynchronousPlayLastsAsLongAsTheSound)
{
    QElapsedTimer t;
    t.start();
    channels.PlayOnChannel(tone1k, QStringLiteral("S2"), -1, 100);
    const qint64 elapsed = t.elapsed();
    EXPECT_GE(elapsed, 300 + 100 - 10);
    EXPECT_LT(elapsed, 300 + 100 + 250);

    t.restart();
    channels.PlayOnChannel(long1k, QStringLiteral("S2"), 0, 0);
    EXPECT_LT(t.elapsed(), 200);
    // It starts as soon as it has been decoded, and plays on.
    ASSERT_EQ(media.waitOpened(SoundChannels::aliasOf(QStringLiteral("S2"))), 0);
    EXPECT_TRUE(media.playing(SoundChannels::aliasOf(QStringLiteral("S2"))));
}

TEST_F(SdlTest, CloseAllSilencesEveryChannel)
{
    for (const char* ch : {"S1", "S2", "S3", "S4"})
        channels.PlayOnChannel(long440, QString::fromLatin1(ch), 0, 0);
    waitMs(100);
    channels.CloseAllChannels();
    waitMs(kSettleMs);
    Capture capture;
    waitMs(300);
    EXPECT_LT(peak(capture.since()), 0.001f);
    // A later play opens its device again.
    channels.PlayOnChannel(tone1k, QStringLiteral("S3"), -1, 0);
    waitMs(kSettleMs);
    EXPECT_GT(peak(capture.since()), 0.05f);
}

TEST_F(SdlTest, SpeechChannelPlaysApartFromTheAliases)
{
    SdlSpeechChannel speech;
    EXPECT_GE(speech.channel(), 4);
    QFile f(tone440);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    channels.PlayOnChannel(long1k, QStringLiteral("S1"), 0, 0);
    ASSERT_TRUE(speech.playWav(f.readAll()));
    EXPECT_TRUE(speech.isPlaying());
    waitMs(kSettleMs);
    Capture capture;
    EXPECT_TRUE(speech.waitUntilDone(2000));
    EXPECT_FALSE(speech.isPlaying());
    waitMs(kSettleMs);
    const std::vector<float> out = capture.since();
    EXPECT_GT(strength(out, 440), 0.05f);
    EXPECT_GT(strength(out, 1000), 0.05f);
    EXPECT_FALSE(speech.playWav("not a wave"));
}

TEST_F(SdlTest, PreparedSoundsPlayAndChangedFilesAreDecodedAgain)
{
    const QDir d(fixtures.path());
    const QString key = d.filePath(QStringLiteral("key.wav"));
    const QString song = d.filePath(QStringLiteral("song.MID"));
    const QString broken = d.filePath(QStringLiteral("broken.mp3"));
    QFile::remove(key);
    QFile::remove(song);
    ASSERT_TRUE(QFile::copy(tone1k, key) && QFile::copy(midi, song));
    ASSERT_TRUE(writeFile(broken, "not an mp3 at all"));
    media.prepare({key, song, broken, QString(), d.filePath(QStringLiteral("missing.wav"))});
    for (int i = 0; i < 500 && !(media.prepared(key) && media.prepared(song)); ++i)
        waitMs(10);
    ASSERT_TRUE(media.prepared(key) && media.prepared(song));
    EXPECT_FALSE(media.prepared(broken));

    const struct {
        const QString* path;
        double hz; // 0: any sound; -1: silence
    } plays[] = {{&key, 1000}, {&song, 0}, {&broken, -1}};
    for (const auto& p : plays) {
        channels.CloseAllChannels();
        waitMs(kSettleMs);
        Capture capture;
        channels.PlayOnChannel(*p.path, QStringLiteral("S1"), 0, 0);
        waitMs(300 + kSettleMs);
        const std::vector<float> out = capture.since();
        if (p.hz < 0) {
            EXPECT_LT(peak(out), 0.001f) << p.path->toStdString();
        } else {
            EXPECT_GT(peak(out), 0.05f) << p.path->toStdString();
            if (p.hz > 0) {
                EXPECT_GT(strength(out, p.hz), 10 * strength(out, 440)) << p.path->toStdString();
            }
        }
    }

    // The same name with another sound in it: the new sound is heard.
    channels.CloseAllChannels();
    waitMs(kSettleMs);
    QFile::remove(key);
    ASSERT_TRUE(QFile::copy(tone440, key));
    Capture capture;
    channels.PlayOnChannel(key, QStringLiteral("S1"), 0, 0);
    ASSERT_EQ(media.waitOpened(SoundChannels::aliasOf(QStringLiteral("S1"))), 0);
    waitMs(300 + kSettleMs);
    const std::vector<float> out = capture.since();
    EXPECT_GT(strength(out, 440), 10 * strength(out, 1000));
}

TEST_F(SdlTest, DeviceSleepsWhileNothingPlaysAndWakesForTheNextSound)
{
    channels.PlayOnChannel(tone1k, QStringLiteral("S2"), -1, 0);
    waitMs(kSettleMs + 100);
    EXPECT_TRUE(sdlaudio::idle());
    Capture capture;
    channels.PlayOnChannel(tone440, QStringLiteral("S1"), 0, 0);
    // The sound starts as its decode ends, on the decoder's thread.
    ASSERT_EQ(media.waitOpened(SoundChannels::aliasOf(QStringLiteral("S1"))), 0);
    EXPECT_FALSE(sdlaudio::idle());
    waitMs(100);
    EXPECT_FALSE(sdlaudio::idle());
    waitMs(300 + kSettleMs);
    EXPECT_GT(strength(capture.since(), 440), 0.1f);
    EXPECT_TRUE(sdlaudio::idle());
}

// Plays, stops and speech from several threads at once, while the audio
// thread keeps going to sleep and waking: nothing may deadlock, and the
// device goes back to sleep when it is all over.
TEST_F(SdlTest, PlaysFromSeveralThreadsNeverDeadlock)
{
    // Short sounds, and every other 250 ms nobody plays, so the device keeps
    // falling asleep and being woken.
    const QString click = QStringLiteral(VELODNA_SOURCE_DIR "/data/demo/sounds/click.wav");
    QFile f(click);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray wav = f.readAll();
    QElapsedTimer t;
    t.start();
    const auto quiet = [&t] { return t.elapsed() / 250 % 2 == 1; };
    const auto over = [&t] { return t.elapsed() > 2000; };
    std::vector<std::thread> speakers;
    for (int n = 0; n < 3; ++n) {
        speakers.emplace_back([&, n] {
            SdlSpeechChannel speech;
            for (int i = 0; !over(); ++i) {
                if (quiet()) {
                    waitMs(5);
                    continue;
                }
                speech.playWav(wav);
                waitMs((i * 7 + n * 3) % 20);
                if (i % 3 == 0)
                    speech.stop();
                (void)speech.isPlaying();
            }
            SDL_TLSCleanup();
        });
    }
    std::thread observer([&] {
        while (!over()) {
            sdlaudio::setMixObserver([](void*, const unsigned char*, int) {}, nullptr);
            waitMs(3);
            sdlaudio::setMixObserver(nullptr, nullptr);
        }
    });
    int sleeps = 0;
    for (int i = 0; !over(); ++i) {
        if (quiet()) {
            sleeps += sdlaudio::idle() ? 1 : 0;
            waitMs(5);
            continue;
        }
        const QString channel = QStringLiteral("S%1").arg(i % 4 + 1);
        channels.PlayOnChannel(click, channel, 0, 0);
        if (i % 4 == 0)
            media.stop(SoundChannels::aliasOf(channel));
        if (i % 7 == 0)
            channels.CloseAllChannels();
        if (i % 11 == 0)
            media.prepare({tone1k, i % 2 ? midi : mp3});
        waitMs(i % 9);
    }
    for (std::thread& s : speakers)
        s.join();
    observer.join();
    channels.CloseAllChannels();
    EXPECT_GT(sleeps, 0);
    waitMs(kSettleMs + 100);
    EXPECT_TRUE(sdlaudio::idle());
}

TEST(SdlPrepare, ClosingWhileALongRenderRunsReturnsAtOnce)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("endless.mid"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // One note for 290 s: within the limits, and long to render.
        f.write(SdlTest::midiFile(60, 480 * 29, 10000000));
    }
    QElapsedTimer t;
    {
        SdlMediaBackend media;
        media.prepare({path});
        waitMs(200);
        t.start();
    }
    EXPECT_LT(t.elapsed(), 1000);
}

} // namespace
