// Real speech end to end: Open JTalk synthesises, the SDL speech channel
// plays, and SDL's disk driver records the mixed output, in which the
// speech must be found.
#include "sound/OpenJTalkEngine.h"
#include "sound/SdlSpeechOutput.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include "DiskCapture.h"
#include <cmath>
#include <gtest/gtest.h>

using namespace velodna;

namespace {

using disk_capture::captureDir;
using disk_capture::capturePath;
const bool kDiskDriver = disk_capture::useDiskDriver();

void spin(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// RMS of the captured 16-bit stereo output in windows of 20 ms.
std::vector<double> windowRms(const QByteArray& raw)
{
    const auto* s = reinterpret_cast<const qint16*>(raw.constData());
    const qsizetype n = raw.size() / 2;
    const qsizetype window = 44100 / 50 * 2;
    std::vector<double> out;
    for (qsizetype w = 0; w + window <= n; w += window) {
        double sum = 0;
        for (qsizetype i = w; i < w + window; ++i)
            sum += double(s[i]) * s[i];
        out.push_back(std::sqrt(sum / double(window)));
    }
    return out;
}

TEST(OpenJTalkAudioTest, SpeechIsHeardOnTheOutput)
{
    const QString voices = QStringLiteral(VELODNA_SOURCE_DIR "/data/voices");
    if (!QFile::exists(voices + QStringLiteral("/mei_normal.htsvoice")))
        GTEST_SKIP() << "voices not installed (tools/fetch-voices.sh)";
    OpenJTalkEngine::Config config;
    config.voiceFolders = {voices};
    config.settingsPath = captureDir().filePath(QStringLiteral("voice.ini"));
    OpenJTalkEngine engine(config, std::make_unique<SdlSpeechOutput>());
    if (!engine.create())
        GTEST_SKIP() << "open_jtalk or its dictionary not installed";

    bool started = false;
    QObject::connect(&engine, &OpenJTalkEngine::speechStarted, [&] { started = true; });
    engine.speak(QString::fromUtf8("次は、市役所前です。"));
    QElapsedTimer t;
    t.start();
    while ((!started || engine.busy()) && t.elapsed() < 15000)
        spin(10);
    ASSERT_TRUE(started);
    spin(200); // let the last buffers reach the capture

    QFile f(capturePath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const std::vector<double> rms = windowRms(f.readAll());
    int loudWindows = 0;
    for (double r : rms)
        loudWindows += r > 500 ? 1 : 0;
    // About 1.5 s of voiced speech in a two-second sentence: well over 0.5 s
    // of loud 20 ms windows.
    EXPECT_GT(loudWindows, 25) << "of " << rms.size() << " windows";

    // A stop cuts the speech off: nothing loud is written after it.
    started = false;
    engine.speak(QString::fromUtf8("ご乗車ありがとうございます。このバスは駅前行きです。"));
    t.restart();
    while (!started && t.elapsed() < 15000)
        spin(5);
    ASSERT_TRUE(engine.busy());
    spin(300);
    engine.stop();
    spin(100);
    const qint64 mark = QFileInfo(capturePath()).size() & ~qint64(3);
    spin(500);
    QFile after(capturePath());
    ASSERT_TRUE(after.open(QIODevice::ReadOnly) && after.seek(mark));
    for (double r : windowRms(after.readAll()))
        EXPECT_LT(r, 50.0);
}

} // namespace
