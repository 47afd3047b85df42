// The program's sound goes through the device module it loads on the first
// sound; nothing before that loads it.
#include "sound/AudioModule.h"

#include "DiskCapture.h"

#include <QDataStream>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <numbers>

using namespace velodna;

namespace {

const bool kDiskDriver = disk_capture::useDiskDriver();

// 0.2 s of a 440 Hz tone, 16-bit mono at 44.1 kHz.
QByteArray toneWav()
{
    constexpr int rate = 44100, frames = rate / 5;
    QByteArray pcm;
    QDataStream d(&pcm, QIODevice::WriteOnly);
    d.setByteOrder(QDataStream::LittleEndian);
    for (int i = 0; i < frames; ++i)
        d << qint16(12000 * std::sin(2 * std::numbers::pi * 440 * i / rate));
    QByteArray wav;
    QDataStream w(&wav, QIODevice::WriteOnly);
    w.setByteOrder(QDataStream::LittleEndian);
    w.writeRawData("RIFF", 4);
    w << quint32(36 + pcm.size());
    w.writeRawData("WAVEfmt ", 8);
    w << quint32(16) << quint16(1) << quint16(1) << quint32(rate) << quint32(rate * 2) << quint16(2)
      << quint16(16);
    w.writeRawData("data", 4);
    w << quint32(pcm.size());
    w.writeRawData(pcm.constData(), int(pcm.size()));
    return wav;
}

qint64 loudSamples(const QByteArray& raw)
{
    // The device plays 16-bit stereo.
    qint64 n = 0;
    const auto* s = reinterpret_cast<const qint16*>(raw.constData());
    for (qsizetype i = 0; i < raw.size() / qsizetype(sizeof(qint16)); ++i)
        if (std::abs(int(s[i])) > 3000)
            ++n;
    return n;
}

} // namespace

TEST(AudioModule, LoadsOnTheFirstSoundAndPlaysIt)
{
    ASSERT_TRUE(kDiskDriver);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tone.wav"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(toneWav());
    }

    audioModuleFolders().prepend(QStringLiteral(VELODNA_AUDIO_MODULE_DIR));
    auto media = makeDeviceMediaBackend();
    auto speech = makeDeviceSpeechOutput();
    // Closing and stopping what was never opened needs no device layer.
    media->stop(QStringLiteral("S1"));
    media->close(QStringLiteral("S1"));
    speech->stop();
    EXPECT_FALSE(speech->playing());
    EXPECT_FALSE(audioModuleLoaded());

    ASSERT_EQ(media->open(QStringLiteral("S1"), path, MediaKind::Wave), 0);
    EXPECT_TRUE(audioModuleLoaded());
    EXPECT_EQ(QFileInfo(audioModulePath()).fileName(), QString::fromLatin1(kAudioModuleFileName));
    media->play(QStringLiteral("S1"), true);
    // A synchronous caller waits as long as the layer says.
    QElapsedTimer waited;
    waited.start();
    while (media->remainingMs(QStringLiteral("S1")) > 0 && waited.elapsed() < 5000)
        QThread::msleep(5);
    EXPECT_GE(waited.elapsed(), 190);
    media->close(QStringLiteral("S1"));

    QFile capture(disk_capture::capturePath());
    ASSERT_TRUE(capture.open(QIODevice::ReadOnly));
    // Most of the tone's 0.2 s, in both channels; the driver may not have
    // written its last buffer yet.
    EXPECT_GT(loudSamples(capture.readAll()), 44100 / 10) << "the tone did not reach the device";
}
