/*
 * Drives a console session through loading a route, the lamp test, stepping between stops and the
 * display switches, and checks the plans, state and sounds that result. Time comes from a manual
 * clock, which moves only when a test or a waited sound advances it, so ticket times are exact. A
 * route accepts steps only after both reset and afterLampTest.
 */
#include "console/ConsoleSession.h"

#include "common/Clock.h"
#include "common/PanelCells.h"
#include "options/OptionSet.h"
#include "sound/SoundPlayer.h"
#include "test_fare_fixtures.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velodna;

namespace {

// Records each request; a waited sound takes its time on the test's clock,
// as the real channels wait for the end of the sound.
class TimedSound final : public SoundPlayer {
  public:
    // Keeps a reference, so the clock has to outlive the player; the fixture declares it first for
    // that reason.
    explicit TimedSound(ManualClock& clock) : clock_(clock) {}
    void PlayOnChannel(const QString& path, const QString& channel, qint16 synchronous,
                       qint16 pauseMs) override
    {
        calls.push_back({path, channel, synchronous, pauseMs});
        // A waited sound lasts 2 seconds on the clock; one that is not waited for takes no time.
        if (synchronous)
            clock_.advance(2000);
    }
    void CloseAllChannels() override {}
    std::vector<RecordingSoundPlayer::Call> calls;

  private:
    ManualClock& clock_;
};

struct Session : ::testing::Test {
    ManualClock clock;
    QTemporaryDir dir;
    OptionSet options;
    TimedSound sound{clock};
    // The session gets a function returning the options, not a set of them, so a test can change
    // options after the session is built.
    ConsoleSession session{[this]() -> const OptionSet& { return options; }, &sound};

    void SetUp() override
    {
        setClock(&clock);
        // Route 7 has 10 stops and route 4 has 5; the refusals and end stops below depend on these
        // counts.
        ASSERT_TRUE(fixtures::writeFile(dir.filePath(QStringLiteral("7.hy3")), fixtures::fareFile(10)));
        ASSERT_TRUE(fixtures::writeFile(dir.filePath(QStringLiteral("4.hy3")), fixtures::fareFile(5)));
        options.Text2 = {dir.path(), dir.path()};
        options.txtSelectSound[0] = QStringLiteral("route.wav");
        options.txtSelectSound[7] = QStringLiteral("step.wav");
        options.Option2[0] = true;
        options.Option2[1] = false;
    }
    // The clock is installed for the whole program and dies with the fixture, so it is withdrawn
    // first.
    void TearDown() override { setClock(nullptr); }

    static QVariant valueOf(const DisplayPlan& p, int cell)
    {
        // Stays invalid when no write touches the cell, so such a cell never equals an expected
        // fare, not even 0.
        QVariant v;
        for (const CellWrite& w : p.writes)
            if (w.cell == cell)
                v = w.value; // the last write wins, as on the panel
        return v;
    }
    // Brings a route to the point where it can be stepped. Sounds played on the way are recorded
    // too, so tests that count sounds clear the list afterwards.
    void load(const QString& route, const QString& section)
    {
        ASSERT_TRUE(session.reset(route, section).loaded);
        session.afterLampTest();
    }
};

} // namespace

TEST_F(Session, RefusedResetTakesTheEntryButKeepsTheRouteOnDisplay)
{
    load(QStringLiteral("7"), QStringLiteral("2"));
    sound.calls.clear();
    // Route 4 has 5 stops: section 5 is past its data.
    const ConsoleSession::Reset r = session.reset(QStringLiteral("0004"), QStringLiteral("5"));
    EXPECT_FALSE(r.loaded);
    EXPECT_TRUE(r.message.startsWith(QStringLiteral("指定した区間はデータの数よりも多いです")));
    EXPECT_EQ(r.lampTestMs, 0);
    ASSERT_EQ(sound.calls.size(), 1u);
    EXPECT_EQ(sound.calls[0].path, QStringLiteral("route.wav"));
    EXPECT_EQ(sound.calls[0].channel, QStringLiteral("S1"));
    EXPECT_EQ(session.state().RouteText, QStringLiteral("0004"));
    EXPECT_EQ(session.state().SectionNo, 5);
    // The stop count and current stop are still those of route 7, while the text and section are
    // already the refused entry. CurrentStop counts from 0, so section 2 gives 1.
    EXPECT_EQ(session.state().StopCount, 10);
    EXPECT_EQ(session.state().CurrentStop, 1);
    EXPECT_EQ(session.current().stopName, fixtures::stopName(2));
}

TEST_F(Session, ResetShowsTheLampTestThenZerosUnderTheFirstStop)
{
    const ConsoleSession::Reset r = session.reset(QStringLiteral("7"), QStringLiteral("3"));
    ASSERT_TRUE(r.loaded);
    EXPECT_EQ(r.selectingName, QStringLiteral("系統選別中"));
    EXPECT_EQ(r.lampTestMs, 3000);
    EXPECT_FALSE(session.routeLoaded()) << "stepping waits for the lamp test";
    clock.advance(r.lampTestMs);
    const DisplayPlan plan = session.afterLampTest();
    EXPECT_TRUE(session.routeLoaded());
    // Every cell to 0 first, then the fares from the section's cell on.
    ASSERT_GE(plan.writes.size(), size_t(kFareCellCount));
    for (int c = 1; c <= kFareCellCount; ++c) {
        EXPECT_EQ(plan.writes[size_t(c - 1)].cell, c);
        EXPECT_EQ(plan.writes[size_t(c - 1)].value, QVariant::fromValue<qint16>(0));
    }
    EXPECT_EQ(valueOf(plan, 2), QVariant::fromValue<qint16>(0));
    // The fixture's fares are 100 times the row plus the cell, so row 3 gives 303 in cell 3. Cell
    // 2 lies before the section and keeps its 0.
    EXPECT_EQ(valueOf(plan, 3), QVariant::fromValue<qint16>(303));
    EXPECT_EQ(valueOf(plan, kFareCellCount), QVariant::fromValue<qint16>(300 + kFareCellCount));
    EXPECT_EQ(plan.stopName, fixtures::stopName(3));
    EXPECT_EQ(session.state().RouteSetDate, QStringLiteral("04-01-2026"));
}

TEST_F(Session, StepsPlayTheirSoundBeforeTheUpdateAndStopAtTheEnds)
{
    options.Option6[0] = true; // the update waits for the step sound
    options.Option6[1] = false;
    // Section 9 is CurrentStop 8, so one step forward reaches the last of the 10 stops.
    load(QStringLiteral("7"), QStringLiteral("9"));
    sound.calls.clear();

    const std::optional<DisplayPlan> forward = session.step(true);
    ASSERT_TRUE(forward);
    EXPECT_EQ(forward->row, 10);
    ASSERT_EQ(sound.calls.size(), 1u);
    EXPECT_EQ(sound.calls[0].path, QStringLiteral("step.wav"));
    EXPECT_EQ(sound.calls[0].channel, QStringLiteral("S2"));
    EXPECT_NE(sound.calls[0].synchronous, 0);
    // The ticket's time is that of the update, after the sound.
    EXPECT_EQ(forward->timeText, QStringLiteral("09:05:02"));

    // Past the last stop: no sound, no plan, no change.
    EXPECT_FALSE(session.step(true));
    EXPECT_EQ(sound.calls.size(), 1u);
    EXPECT_EQ(session.state().CurrentStop, 9);
    // Nine steps lead from CurrentStop 9 back to 0, and the tenth is refused.
    for (int k = 0; k < 9; ++k)
        ASSERT_TRUE(session.step(false));
    EXPECT_FALSE(session.step(false));
    EXPECT_EQ(session.state().CurrentStop, 0);
}

TEST_F(Session, LateNightAndDisplayClearChangeWhatTheNextUpdateShows)
{
    load(QStringLiteral("7"), QStringLiteral("1"));
    session.setLateNight(true);
    // Row 1 has 105 in cell 5, and late night doubles it to 210.
    EXPECT_EQ(valueOf(session.current(), 5), QVariant::fromValue<qint16>(2 * 105));
    EXPECT_FALSE(session.setDisplayClear(true)) << "a cleared display shows nothing";
    EXPECT_TRUE(session.displayCleared());
    const std::optional<DisplayPlan> back = session.setDisplayClear(false);
    ASSERT_TRUE(back);
    EXPECT_FALSE(session.displayCleared());
    EXPECT_EQ(back->row, 1);
    // The doubled fare shows that late night stays set while the display is cleared.
    EXPECT_EQ(valueOf(*back, 5), QVariant::fromValue<qint16>(2 * 105));
}
