// Opening the audio device must leave the program's signals alone, so that
// SIGTERM and SIGINT still end it.
#include "sound/SdlAudioDevice.h"

#include <csignal>
#include <gtest/gtest.h>

TEST(SdlAudio, OpeningTheDeviceKeepsDefaultSignalHandling)
{
    ASSERT_TRUE(velodna::sdlaudio::ensureOpen());
    for (int sig : {SIGTERM, SIGINT}) {
        struct sigaction current {};
        ASSERT_EQ(sigaction(sig, nullptr, &current), 0);
        EXPECT_EQ(current.sa_handler, SIG_DFL) << sig;
    }
}
