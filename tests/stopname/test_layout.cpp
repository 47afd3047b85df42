// Where the cells of a name go, and the scroll of a long name over time.
#include "stopname/ChimeiLayout.h"

#include <gtest/gtest.h>

#include <vector>

using namespace velodna;

namespace {

std::vector<qint32> tops(const ChimeiLayout& l)
{
    std::vector<qint32> out;
    for (qint32 i = 0; i < qMax(1, l.cells); ++i)
        out.push_back(l.cellTop(i));
    return out;
}

} // namespace

TEST(ChimeiLayoutTest, Table)
{
    struct Case {
        qint32 bytes;
        qint16 mode;
        std::vector<qint32> tops;
        qint32 stripHeight;
        bool scrolls;
    };
    const Case cases[] = {
        {1, 2, {0}, 192, false},       // one half-width character
        {2, 2, {80}, 192, false},      // one cell
        {3, 2, {80}, 192, false},      // one and a half: both pieces at 80
        {4, 2, {48, 112}, 192, false}, // two cells, Mode 2
        {4, 0, {32, 128}, 192, false}, // two cells, any other Mode
        {4, -1, {32, 128}, 192, false},
        {6, 2, {16, 80, 144}, 192, false},
        {8, 2, {8, 56, 104, 152}, 192, false},
        {10, 2, {4, 42, 80, 118, 156}, 192, false},
        {12, 2, {0, 32, 64, 96, 128, 160}, 192, false}, // six cells stand still
        {13, 2, {0, 32, 64, 96, 128, 160}, 192, false},
        {14, 2, {0, 32, 64, 96, 128, 160, 192}, 224, true}, // seven scroll
        {15, 2, {0, 32, 64, 96, 128, 160, 192}, 224, true}, // the odd byte falls below the strip
    };
    for (const Case& c : cases) {
        const ChimeiLayout l = layoutFor(c.bytes, c.mode);
        EXPECT_EQ(tops(l), c.tops) << c.bytes << " bytes, Mode " << c.mode;
        EXPECT_EQ(l.stripHeight, c.stripHeight) << c.bytes;
        EXPECT_EQ(l.scrolls, c.scrolls) << c.bytes;
    }
}

TEST(ChimeiLayoutTest, AbsurdLengthsAreCut)
{
    EXPECT_EQ(layoutFor(602, 2).stripHeight, 301 * 32);
    const ChimeiLayout huge = layoutFor(2'000'000'000, 2);
    EXPECT_EQ(huge.bytes, kMaxNameBytes);
    EXPECT_EQ(huge.stripHeight, kMaxNameBytes / 2 * 32);
    EXPECT_EQ(layoutFor(-5, 2).bytes, 0);
}

class ScrollStateTest : public ::testing::Test {
  protected:
    static constexpr double kViewport = 192;
    static constexpr double kStrip = 224;
    static constexpr qint32 kWait = 1500;
    ScrollState s;
    qint64 now = 1000;

    void run(qint64 ms, qint16 speed = 200)
    {
        // Frames arrive every 16 ms, as from the control's timer.
        for (qint64 left = ms; left > 0;) {
            const qint64 step = qMin<qint64>(16, left);
            now += step;
            left -= step;
            s.advanceTo(now, speed, kWait, kViewport);
        }
    }
};

TEST_F(ScrollStateTest, PausesBelowTheViewportThenRisesSpeedOver200PerMillisecond)
{
    s.start(now, kWait, kViewport, kStrip);
    EXPECT_TRUE(s.pausing());
    run(kWait - 1);
    EXPECT_DOUBLE_EQ(s.top(), kViewport);
    run(1);
    EXPECT_FALSE(s.pausing());
    run(100, 200); // 1 pixel a millisecond
    EXPECT_DOUBLE_EQ(s.top(), kViewport - 100);
    run(200, 5); // the default speed: 1/40 pixel a millisecond
    EXPECT_NEAR(s.top(), kViewport - 100 - 5.0, 1e-9);
}

TEST_F(ScrollStateTest, RestartsAfterTheBottomPassesOneViewportAboveTheTop)
{
    s.start(now, kWait, kViewport, kStrip);
    run(kWait);
    // From top 192 the bottom edge reaches -192 after 192 + 224 + 192 steps.
    const qint64 pass = static_cast<qint64>(kViewport + kStrip + kViewport);
    run(pass - 1);
    EXPECT_DOUBLE_EQ(s.top(), -kStrip - kViewport + 1);
    EXPECT_EQ(s.passes(), 0);
    run(1);
    EXPECT_EQ(s.passes(), 1);
    EXPECT_DOUBLE_EQ(s.top(), kViewport);
    EXPECT_TRUE(s.pausing());
    run(kWait);
    EXPECT_DOUBLE_EQ(s.top(), kViewport);
    run(10);
    EXPECT_DOUBLE_EQ(s.top(), kViewport - 10);
}

TEST_F(ScrollStateTest, AStalledThreadHaltsTheStripInsteadOfJumping)
{
    s.start(now, 0, kViewport, kStrip);
    now += 5000; // a synchronous sound held the thread
    s.advanceTo(now, 200, 0, kViewport);
    EXPECT_DOUBLE_EQ(s.top(), kViewport - ScrollState::kMaxCatchUpMs);
}

TEST_F(ScrollStateTest, StopEndsTheLoop)
{
    s.start(now, 0, kViewport, kStrip);
    run(50);
    s.stop();
    const double top = s.top();
    run(50);
    EXPECT_FALSE(s.running());
    EXPECT_DOUBLE_EQ(s.top(), top);
}
