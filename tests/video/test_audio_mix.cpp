// The sound track: sounds mixed at their places, a channel's new sound
// cutting its old one, and only the sounds still to come held.
#include "video/AudioMix.h"

#include <gtest/gtest.h>

using namespace velodna;

namespace {

// A clip of frames sample frames, every sample at level.
AudioClip constant(qint64 frames, float level)
{
    return std::make_shared<const std::vector<float>>(size_t(frames * AudioMix::kChannels), level);
}

// The left channel's samples of the next frames of the track.
std::vector<float> take(AudioMix& mix, qint64 frames)
{
    std::vector<float> out(size_t(frames * AudioMix::kChannels), -9.0f);
    mix.render(out.data(), frames);
    std::vector<float> left;
    for (qint64 i = 0; i < frames; ++i)
        left.push_back(out[size_t(i * 2)]);
    return left;
}

TEST(AudioMix, PlacesMixesAndCutsAsTheChannelsDo)
{
    struct Place {
        const char* channel;
        qint64 at;
        qint64 frames;
        float level;
    };
    struct Case {
        const char* what;
        std::vector<Place> places;
        std::vector<float> expected; // the first 8 frames' left samples
    };
    const Case cases[] = {
        {"silence where nothing plays", {{"S1", 2, 3, 0.5f}}, {0, 0, 0.5f, 0.5f, 0.5f, 0, 0, 0}},
        {"two channels overlap and add",
         {{"S1", 1, 4, 0.25f}, {"S2", 3, 4, 0.5f}},
         {0, 0.25f, 0.25f, 0.75f, 0.75f, 0.5f, 0.5f, 0}},
        {"a second sound on a channel cuts the first",
         {{"S2", 0, 8, 0.25f}, {"S2", 3, 2, 0.5f}},
         {0.25f, 0.25f, 0.25f, 0.5f, 0.5f, 0, 0, 0}},
        {"speech is a channel of its own",
         {{"S3", 0, 6, 0.25f}, {"speech", 2, 2, 0.5f}},
         {0.25f, 0.25f, 0.75f, 0.75f, 0.25f, 0.25f, 0, 0}},
        {"a loud sum is clipped", {{"S1", 0, 2, 0.75f}, {"S4", 0, 2, 0.75f}}, {1, 1, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AudioMix mix;
        for (const Place& p : c.places)
            mix.place(QString::fromLatin1(p.channel), p.at, constant(p.frames, p.level));
        EXPECT_EQ(take(mix, 8), c.expected);
    }
}

TEST(AudioMix, StreamsInChunksAndLetsGoOfEndedSounds)
{
    AudioMix mix;
    mix.place(QStringLiteral("S1"), 0, constant(5, 0.5f));
    mix.place(QStringLiteral("S2"), 4, constant(4, 0.25f));
    // Chunk edges inside both sounds: the same track as in one go.
    EXPECT_EQ(take(mix, 3), (std::vector<float>{0.5f, 0.5f, 0.5f}));
    EXPECT_EQ(take(mix, 3), (std::vector<float>{0.5f, 0.75f, 0.25f}));
    EXPECT_EQ(mix.held(), 1);
    EXPECT_EQ(mix.endOfSounds(), 8);
    EXPECT_EQ(take(mix, 3), (std::vector<float>{0.25f, 0.25f, 0}));
    EXPECT_EQ(mix.held(), 0);
    EXPECT_EQ(mix.position(), 9);
    // A place already mixed is taken as the next one: the head is lost.
    mix.place(QStringLiteral("S1"), 2, constant(3, 0.5f));
    EXPECT_EQ(take(mix, 4), (std::vector<float>{0.5f, 0.5f, 0.5f, 0}));
    // A cut of a channel ends its sound there; an empty clip only cuts.
    mix.place(QStringLiteral("S3"), 13, constant(10, 0.5f));
    mix.cut(QStringLiteral("S3"), 15);
    mix.place(QStringLiteral("S4"), 13, nullptr);
    EXPECT_EQ(take(mix, 4), (std::vector<float>{0.5f, 0.5f, 0, 0}));
    EXPECT_EQ(mix.held(), 0);
}

} // namespace
