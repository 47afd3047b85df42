// Without a usable audio device the program still runs, silently, on SDL's
// dummy driver, and synchronous plays still last as long as their sound.
#include "sound/SdlAudioDevice.h"
#include "sound/SdlMediaBackend.h"
#include "sound/SoundChannels.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <SDL.h>
#include <gtest/gtest.h>

using namespace velodna;

namespace {

const bool kNoDevice = [] {
    qputenv("SDL_AUDIODRIVER", "no-such-driver");
    return true;
}();

TEST(SdlFallback, DummyDriverPlaysInRealTime)
{
    ASSERT_TRUE(kNoDevice);
    QTemporaryDir dir;
    const QString tone = dir.filePath(QStringLiteral("tone.wav"));
    ASSERT_EQ(QProcess::execute(QStringLiteral("sox"), {"-n", "-r", "22050", "-c", "1", "-b", "16", tone,
                                                        "synth", "0.3", "sine", "660"}),
              0);

    ASSERT_TRUE(sdlaudio::ensureOpen());
    EXPECT_STREQ(SDL_GetCurrentAudioDriver(), "dummy");
    EXPECT_EQ(qgetenv("SDL_AUDIODRIVER"), QByteArray("no-such-driver"));

    SdlMediaBackend media;
    SoundChannels channels(media);
    QElapsedTimer t;
    t.start();
    channels.PlayOnChannel(tone, QStringLiteral("S2"), -1, 0);
    // The dummy driver takes 5 ms for each 5.8 ms buffer; the play still
    // lasts as long as the sound, where the driver alone gives about 260 ms.
    EXPECT_GE(t.elapsed(), 295);
    EXPECT_LT(t.elapsed(), 800);
}

} // namespace
