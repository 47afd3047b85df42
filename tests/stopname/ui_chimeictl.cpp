// The stop-name control: properties, the layout of SetChimei on the strip
// and the scroll, stepped with a manual clock.
#include "common/Clock.h"
#include "reslib/ByteString.h"
#include "stopname/ui/ChimeiCtl_B.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBackingStore>
#include <QSignalSpy>
#include <QTimer>

using namespace velodna;

namespace {

// Checks the stop-name control by its strip pixels, scroll position and running timers after
// names, property changes and clock steps. The fixture installs a manual clock, so scroll time
// passes only when a test advances it, and the control catches up on the next tick() or a call
// such as setSpeed. Expected strips are drawn with drawDot16 itself, so they test where pieces go
// and in which style, not the shape of glyphs. Properties hold red in the low byte: 0x80C0FF
// converts to red FF, green C0, blue 80.
QRgb rgbOf(quint32 bgr)
{
    return qRgb(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

// The strip as SetChimei should leave it: each piece drawn at the given top.
QImage expectedStrip(const ChimeiCtl_B& c, int height, const std::vector<std::pair<QString, int>>& pieces)
{
    // Built from the control's current colours and font, so call it after the setters. Pieces
    // start at x 2, and 16 dots two pixels apart put the last column at 32, inside the width of
    // 37.
    QImage strip(37, height, QImage::Format_RGB32);
    strip.fill(rgbOf(c.BackColor()));
    QImage scratch = makeScratchRaster();
    // Each pair is copied because drawDot16 can rewrite its piece, as it does with a long vowel
    // mark, and the list is const.
    for (auto [piece, top] : pieces)
        drawDot16(strip, scratch, 2, top, piece, DotStyle{c.FontMode(), c.FontBold(), rgbOf(c.ForeColor())});
    return strip;
}

bool hasDots(const QImage& img, quint32 fore)
{
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) == rgbOf(fore))
                return true;
    return false;
}

class ChimeiCtlTest : public ::testing::Test {
  protected:
    // The control is a member and already exists here, so it must look up the clock when it needs
    // the time, not keep the one it was built under.
    void SetUp() override { setClock(&manual); }
    // Runs before the members are destroyed, so the global clock pointer never outlives manual.
    void TearDown() override { setClock(nullptr); }

    void advance(qint64 ms)
    {
        // Each step is at most one frame and is followed by a tick; the last is shortened so the
        // total is exactly ms. ScrollState caps the movement one call can make up, so a single
        // long jump could fall short.
        for (qint64 left = ms; left > 0;) {
            const qint64 step = qMin<qint64>(ChimeiCtl_B::kFrameIntervalMs, left);
            manual.advance(step);
            left -= step;
            ctl.tick();
        }
    }

    // The timers of the control that are running, with their intervals.
    std::vector<int> activeTimers() const
    {
        // interval() is the value last set on a timer, not the time left, so the result doesn't
        // depend on how fast the test runs.
        std::vector<int> intervals;
        for (const QTimer* t : ctl.findChildren<QTimer*>())
            if (t->isActive())
                intervals.push_back(t->interval());
        return intervals;
    }

    ManualClock manual;
    ChimeiCtl_B ctl;
    // Despite the variable's name this is the eight-cell text: 8 x 32 gives a strip 256 pixels
    // high.
    const QString seven = QStringLiteral(u"中央公園前停留所");    // 8 cells
    const QString sevenCells = QStringLiteral(u"市役所南口前駅"); // 7 cells
};

} // namespace

TEST_F(ChimeiCtlTest, NewControlDefaultsAndGeometry)
{
    EXPECT_EQ(ctl.size(), QSize(35, 192));
    EXPECT_EQ(ctl.viewportSize(), QSize(36, 192));
    EXPECT_EQ(ctl.BackColor(), 0x404040u);
    EXPECT_EQ(ctl.ForeColor(), 0x80C0FFu);
    EXPECT_EQ(ctl.Speed(), 5);
    EXPECT_EQ(ctl.ScrollStartWait(), 1500);
    EXPECT_EQ(ctl.Mode(), 2);
    EXPECT_EQ(ctl.FontMode(), 0);
    EXPECT_FALSE(ctl.FontBold());
    EXPECT_EQ(ctl.stripImage().size(), QSize(37, 192));
    EXPECT_EQ(ctl.renderViewport().pixel(18, 100), rgbOf(0x404040));
}

TEST_F(ChimeiCtlTest, StoredPropertiesLoadWithoutSideEffects)
{
    ctl.ReadProperties({.ForeColor = 0x80C0FF, .Appearance = 0});
    // BackColor is left out of the stored set, so this is the default for stored properties, which
    // differs from a new control's 0x404040.
    EXPECT_EQ(ctl.BackColor(), 0x808080u);
    EXPECT_EQ(ctl.Appearance(), 0);
    // setAppearance(0) would make this 35 by 185, as the next test shows; loading the same value
    // leaves the size alone.
    EXPECT_EQ(ctl.viewportSize(), QSize(36, 192));
}

TEST_F(ChimeiCtlTest, SettersReportAndHaveTheirSideEffects)
{
    QSignalSpy spy(&ctl, &ChimeiCtl_B::propertyChanged);
    ctl.setAppearance(1);
    EXPECT_EQ(ctl.viewportSize(), QSize(37, 195));
    ctl.setAppearance(0);
    EXPECT_EQ(ctl.viewportSize(), QSize(35, 185));

    ctl.SetChimei(QStringLiteral(u"山"));
    ctl.setForeColor(0x0000FF);
    EXPECT_TRUE(hasDots(ctl.stripImage(), 0x80C0FF)) << "dots drawn keep their colour";
    ctl.setBackColor(0x102030);
    EXPECT_EQ(ctl.stripImage(), expectedStrip(ctl, 192, {})) << "a new background erases the strip";
    EXPECT_EQ(ctl.renderViewport().pixel(10, 10), rgbOf(0x102030));
    ctl.SetChimei(QStringLiteral(u"山"));
    EXPECT_TRUE(hasDots(ctl.stripImage(), 0x0000FF));

    ctl.setSpeed(7);
    ctl.setScrollStartWait(9);
    ctl.setMode(1);
    ctl.setFontMode(3);
    ctl.setFontBold(true);
    QStringList names;
    for (const auto& args : spy)
        names << args.at(0).toString();
    // One report for each setter call, in call order. The two SetChimei calls add none.
    EXPECT_EQ(names, QStringList({"Appearance", "Appearance", "ForeColor", "BackColor", "Speed",
                                  "ScrollStartWait", "Mode", "FontMode", "FontBold"}));
}

TEST_F(ChimeiCtlTest, LayoutOnTheStrip)
{
    struct Case {
        QString text;
        qint16 mode;
        std::vector<std::pair<QString, int>> pieces;
    };
    // Layout goes by bytes, one for a half-width character and two for a full-width one. "駅A" has
    // 3 bytes, which is one whole cell, so its top is 80 and the odd byte shares it. Twelve
    // letters make six cells, 32 pixels apart, that exactly fill the height of 192.
    const std::vector<Case> cases = {
        {QStringLiteral(u"A"), 2, {{"A", 0}}},
        {QStringLiteral(u"駅"), 2, {{QStringLiteral(u"駅"), 80}}},
        {QStringLiteral(u"本町"), 2, {{QStringLiteral(u"本"), 48}, {QStringLiteral(u"町"), 112}}},
        {QStringLiteral(u"本町"), 0, {{QStringLiteral(u"本"), 32}, {QStringLiteral(u"町"), 128}}},
        // Three bytes: one cell's layout, and both pieces at 80.
        {QStringLiteral(u"駅A"), 2, {{QStringLiteral(u"駅"), 80}, {"A", 80}}},
        // Twelve half-width characters: six cells of two.
        {QStringLiteral(u"ABCDEFGHIJKL"),
         2,
         {{"AB", 0}, {"CD", 32}, {"EF", 64}, {"GH", 96}, {"IJ", 128}, {"KL", 160}}},
        {QStringLiteral(u"中央公園前ー"),
         2,
         {{QStringLiteral(u"中"), 0},
          {QStringLiteral(u"央"), 32},
          {QStringLiteral(u"公"), 64},
          {QStringLiteral(u"園"), 96},
          {QStringLiteral(u"前"), 128},
          {QStringLiteral(u"丨"), 160}}},
    };
    // One control serves all cases, so each SetChimei must also erase the name before it.
    for (const Case& c : cases) {
        ctl.setMode(c.mode);
        ctl.SetChimei(c.text);
        EXPECT_EQ(ctl.stripImage(), expectedStrip(ctl, 192, c.pieces)) << c.text.toStdString();
        EXPECT_EQ(ctl.stripTop(), 0);
        EXPECT_FALSE(ctl.isScrolling());
        EXPECT_EQ(ctl.currentText(), c.text);
        EXPECT_EQ(ctl.accessibleName(), c.text);
    }
}

TEST_F(ChimeiCtlTest, SevenCellsScrollOnA224PixelStrip)
{
    ctl.SetChimei(sevenCells);
    EXPECT_EQ(ctl.stripHeight(), 224);
    std::vector<std::pair<QString, int>> pieces;
    for (int i = 0; i < 7; ++i)
        pieces.push_back({sevenCells.mid(i, 1), 32 * i});
    EXPECT_EQ(ctl.stripImage(), expectedStrip(ctl, 224, pieces));
    EXPECT_TRUE(ctl.isScrolling());
    // The scroll starts with the strip just below the 192-pixel viewport, out of sight.
    EXPECT_EQ(ctl.stripTop(), 192);

    // Fifteen bytes: still seven cells, the last byte drawn off the strip.
    ctl.SetChimei(QStringLiteral(u"市役所南口前駅A"));
    EXPECT_EQ(ctl.stripHeight(), 224);
    // An eighth piece would have its top at 7 x 32 = 224, the strip's own height, so the picture
    // is the same as before.
    EXPECT_EQ(ctl.stripImage(), expectedStrip(ctl, 224, pieces));
}

TEST_F(ChimeiCtlTest, ScrollPausesRisesAndRestarts)
{
    ctl.setSpeed(200); // a pixel a millisecond keeps the arithmetic plain
    ctl.SetChimei(sevenCells);
    advance(1499);
    EXPECT_EQ(ctl.stripTop(), 192) << "nothing moves during the start wait";
    EXPECT_TRUE(ctl.isPausing());
    // The first millisecond completes the wait of 1500; the other 100 move the strip from 192 to
    // 92.
    advance(1 + 100);
    EXPECT_EQ(ctl.stripTop(), 92);
    const QImage frame = ctl.renderViewport();
    EXPECT_TRUE(hasDots(frame.copy(0, 92, 36, 100), ctl.ForeColor()));
    EXPECT_FALSE(hasDots(frame.copy(0, 0, 36, 92), ctl.ForeColor()));

    // A full pass is 608 pixels: 192 up to the viewport's top, 224 for the strip and 192 beyond.
    // The 100 already travelled are taken off.
    advance(192 + 224 + 192 - 100);
    EXPECT_EQ(ctl.stripTop(), 192) << "back below the viewport after the strip is a viewport above the top";
    EXPECT_TRUE(ctl.isPausing());
    advance(1500 + 10);
    EXPECT_EQ(ctl.stripTop(), 182);
}

TEST_F(ChimeiCtlTest, SpeedZeroBecomesOneWhenAScrollStarts)
{
    ctl.setSpeed(0);
    ctl.SetChimei(QStringLiteral(u"ABCD"));
    EXPECT_EQ(ctl.Speed(), 0) << "only a scroll corrects it";
    QSignalSpy spy(&ctl, &ChimeiCtl_B::propertyChanged);
    ctl.SetChimei(sevenCells);
    EXPECT_EQ(ctl.Speed(), 1);
    // The spy is attached after setSpeed(0), so this one report is the scroll's own correction.
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toString(), "Speed");
}

TEST_F(ChimeiCtlTest, EmptyNameBlanksButTheScrollGoesOn)
{
    ctl.setSpeed(200);
    ctl.SetChimei(seven);
    advance(1500 + 50);
    ctl.SetChimei(QString());
    EXPECT_EQ(ctl.stripTop(), 0);
    EXPECT_EQ(ctl.stripImage(), expectedStrip(ctl, 256, {}));
    EXPECT_TRUE(ctl.accessibleName().isEmpty());
    EXPECT_TRUE(ctl.isScrolling());
    advance(10);
    // The empty name showed top 0 but didn't reset the scroll: the 50 ms before it and the 10 ms
    // after add up to 60 pixels.
    EXPECT_EQ(ctl.stripTop(), 192 - 60) << "the blank strip keeps moving";
    EXPECT_FALSE(hasDots(ctl.renderViewport(), ctl.ForeColor()));

    ctl.SetChimei(QStringLiteral(u"駅"));
    EXPECT_FALSE(ctl.isScrolling());
    EXPECT_EQ(ctl.stripTop(), 0);
    advance(100);
    EXPECT_EQ(ctl.stripTop(), 0);
}

TEST_F(ChimeiCtlTest, NewLongNameRestartsTheScroll)
{
    ctl.setSpeed(200);
    ctl.SetChimei(seven);
    advance(1500 + 300);
    // 300 ms of movement puts the top at -108, so the return to 192 below can only be a restart.
    ASSERT_EQ(ctl.stripTop(), 192 - 300);
    ctl.SetChimei(sevenCells);
    EXPECT_EQ(ctl.stripTop(), 192);
    EXPECT_EQ(ctl.stripHeight(), 224);
    advance(1499);
    EXPECT_EQ(ctl.stripTop(), 192);
    // 1499 + 11 is 10 ms past the wait, hence 182.
    advance(11);
    EXPECT_EQ(ctl.stripTop(), 182);
}

TEST_F(ChimeiCtlTest, AwkwardNames)
{
    struct Case {
        QString text;
        int stripHeight;
    };
    const QString longName = QString(301, QChar(0x5C71));
    // 5000 kanji are 10000 bytes; the first 1000 bytes make the 500 cells expected below.
    const QString absurd = QString(5000, QChar(0x5C71));
    const std::vector<Case> cases = {
        {QStringLiteral(u"ｶﾞｲﾀﾞﾝｼﾞｮｳ"), 192}, // half-width katakana, 11 bytes
        {QStringLiteral(u"😀駅"), 192},        // the emoji draws as "？"
        {QStringLiteral(u"A駅前"), 192},      // characters cut by the odd byte
        {longName, 301 * 32},
        {absurd, 500 * 32}, // cut to the first 1000 bytes
    };
    for (const Case& c : cases) {
        ctl.SetChimei(c.text);
        EXPECT_EQ(ctl.stripHeight(), c.stripHeight) << c.text.left(20).toStdString();
        // The accessible name keeps the whole text even where the strip is cut.
        EXPECT_EQ(ctl.accessibleName(), c.text);
    }
    ctl.SetChimei(QStringLiteral(u"😀駅"));
    EXPECT_EQ(ctl.stripImage(),
              expectedStrip(ctl, 192, {{QStringLiteral(u"？"), 48}, {QStringLiteral(u"駅"), 112}}));
    ctl.SetChimei(QStringLiteral(u"A駅前"));
    // Five bytes count as two cells, with tops at 48 and 112, and the leftover byte follows at
    // 176. MidB_ASCII counts from 1, so the pairs start at bytes 1, 3 and 5 and split both kanji.
    EXPECT_EQ(ctl.stripImage(), expectedStrip(ctl, 192,
                                              {{MidB_ASCII(QStringLiteral(u"A駅前"), 1, 2), 48},
                                               {MidB_ASCII(QStringLiteral(u"A駅前"), 3, 2), 112},
                                               {MidB_ASCII(QStringLiteral(u"A駅前"), 5, 2), 176}}));
}

TEST_F(ChimeiCtlTest, DrawDot16ChangesTheCallersLongVowel)
{
    // Variables, not literals, so the test can see that the call leaves the position alone while
    // it replaces the piece.
    qint32 x = 2, y = 80;
    QString piece = QStringLiteral(u"ー");
    ctl.DrawDot16(x, y, piece);
    EXPECT_EQ(piece, QStringLiteral(u"丨"));
    EXPECT_EQ(x, 2);
    EXPECT_EQ(y, 80);
    EXPECT_TRUE(hasDots(ctl.stripImage(), ctl.ForeColor()));
}

TEST_F(ChimeiCtlTest, TimerRunsOnlyWhileTheStripMoves)
{
    EXPECT_TRUE(activeTimers().empty()) << "a new control";
    ctl.SetChimei(QStringLiteral(u"中央公園前駅"));
    EXPECT_TRUE(activeTimers().empty()) << "a still name";

    ctl.setScrollStartWait(1500);
    ctl.SetChimei(sevenCells);
    EXPECT_EQ(activeTimers(), std::vector<int>{1500}) << "one wake-up at the end of the start wait";
    advance(400);
    // 1500 - 400: a tick during the wait sets the timer again for what is left.
    EXPECT_EQ(activeTimers(), std::vector<int>{1100}) << "and no frames during it";

    // Once the strip moves, a frame comes when the next whole pixel is
    // reached, never sooner than the screen's frame interval.
    const int frame = ctl.frameIntervalMs();
    struct Case {
        qint16 speed;
        int interval;
    };
    // The strip moves speed / 200 pixels a millisecond, so a pixel takes 40 ms at speed 5 and 200
    // ms at speed 1. At 200 and 2000 it takes 1 ms or less, and the frame interval wins.
    for (const Case c : {Case{2000, frame}, Case{200, frame}, Case{5, 40}, Case{1, 200}}) {
        ctl.setSpeed(c.speed);
        ctl.SetChimei(sevenCells);
        advance(1500);
        // At speed 5 this puts the top at 191.975, shown as 191. It shows 190 only once it falls
        // below 191, a full 40 ms later.
        manual.advance(1); // just off a whole pixel
        ctl.tick();
        EXPECT_FALSE(ctl.isPausing());
        EXPECT_EQ(activeTimers(), std::vector<int>{std::max(frame, c.interval)}) << c.speed;
    }

    ctl.setSpeed(200);
    ctl.SetChimei(sevenCells);
    // The wait and one pass of 608 pixels, then 10 ms of the next pause, which leaves 1490.
    advance(1500 + 192 + 224 + 192 + 10);
    ASSERT_TRUE(ctl.isPausing());
    EXPECT_EQ(activeTimers(), std::vector<int>{1500 - 10}) << "the pause between passes";

    ctl.SetChimei(QString());
    EXPECT_TRUE(ctl.isScrolling());
    EXPECT_TRUE(activeTimers().empty()) << "a blank strip shows no movement";
    ctl.SetChimei(sevenCells);
    advance(1600);
    ctl.SetChimei(QStringLiteral(u"駅"));
    EXPECT_TRUE(activeTimers().empty()) << "a short name after a long one";
}

TEST_F(ChimeiCtlTest, SpeedChangeKeepsTheStepsMadeAtTheOldSpeed)
{
    ctl.setSpeed(1); // a pixel every 200 ms
    ctl.SetChimei(sevenCells);
    advance(1500);
    // No tick follows, so setSpeed itself must settle these 100 ms at the old rate; otherwise they
    // would count at a pixel a millisecond.
    manual.advance(100);
    ctl.setSpeed(200);
    EXPECT_EQ(ctl.stripTop(), 191) << "100 ms at half a pixel, floored";
    advance(10);
    // The half pixel is kept: 191.5 - 10 is 181.5, floored to 181.
    EXPECT_EQ(ctl.stripTop(), 181);
}

// The partial redraws put on the screen the same pixels as drawing the whole
// viewport anew, in both appearances.
TEST_F(ChimeiCtlTest, ScreenMatchesAFullDrawWhileScrolling)
{
    for (const qint16 appearance : {qint16(1), qint16(0)}) {
        ChimeiCtl_B shown;
        shown.setAppearance(appearance);
        // 37 / 200 is 0.185 pixels a millisecond, so a 17 ms frame moves about 3.1 pixels.
        shown.setSpeed(37); // steps that fall between whole pixels
        shown.show();
        shown.SetChimei(seven);
        QApplication::processEvents();
        for (int frame = 0; frame < 120; ++frame) {
            manual.advance(frame == 0 ? 1500 : 17);
            shown.tick();
            // Lets the pending repaint reach the backing store before it is read. Timers that fire
            // here add no movement, since the manual clock stands still.
            QApplication::processEvents();
            auto* screen = dynamic_cast<QImage*>(shown.backingStore()->paintDevice());
            ASSERT_NE(screen, nullptr);
            // The control is narrower than its viewport and cuts it off.
            const QRect visible = QRect(QPoint(0, 0), shown.viewportSize()).intersected(shown.rect());
            // QImage equality also compares the pixel format, so both sides must be RGB32.
            const QImage onScreen = screen->copy(visible).convertToFormat(QImage::Format_RGB32);
            const QImage drawn = shown.renderViewport().copy(visible);
            ASSERT_EQ(onScreen, drawn)
                << "appearance " << appearance << ", frame " << frame << ", top " << shown.stripTop();
        }
        // After the wait, 119 frames of 17 ms move the strip about 374 pixels, from 192 to about
        // -182, so the loop also covered a strip cut at the top.
        EXPECT_LT(shown.stripTop(), 0) << "the strip went past the top";
    }
}
