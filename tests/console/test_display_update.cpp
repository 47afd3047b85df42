/*
 * Exercises the functions that work out what the fare panel shows for one stop, without a real
 * panel. A fixture holds a small fare table, the console state, the options and a fixed clock;
 * each planning test changes a few cells or options, asks planDispData for a plan and looks up
 * single cells in it. The remaining tests cover moving between stops, choosing the sound for a
 * step and turning typed section text into a number.
 */
#include "console/DisplayUpdate.h"

#include <gtest/gtest.h>

using namespace velodna;

namespace {

struct Fixture {
    FareTable table;
    ConsoleState state;
    OptionSet options;
    // The clock is fixed so the date and time texts can be compared exactly; its one-digit hour,
    // minute and second also show the zero padding in 08:05:09.
    QDateTime now{QDate(2026, 12, 20), QTime(8, 5, 9)};

    Fixture()
    {
        for (int r = 1; r <= 3; ++r) {
            table.SetFareData(r, 1, QStringLiteral("停留所%1").arg(r));
            table.SetFareData(r, 2, r * 10);
            // Column c holds fare c - 2, and the value encodes both stop and cell: 207 can only be
            // stop 2, cell 7. Tickets are ten times the row, so a ticket number cannot be mistaken
            // for the stop order.
            for (int c = 3; c <= 152; ++c)
                table.SetFareData(r, c, 100 * r + (c - 2));
        }
        state.RouteText = QStringLiteral("00012");
        state.SectionNo = 1;
        state.StopCount = 3;
    }

    // Returns an invalid QVariant when the plan never writes the cell. toInt() turns that into 0
    // as well, so use isValid() to tell an unwritten cell from a zero fare.
    QVariant valueOf(const DisplayPlan& p, int cell) const
    {
        QVariant v;
        for (const CellWrite& w : p.writes)
            if (w.cell == cell)
                v = w.value; // the last write wins, as on the panel
        return v;
    }
};

} // namespace

TEST(DispData, LateNightDoublesFaresButKeepsMarkers)
{
    Fixture f;
    // Columns 3 to 5 are cells 1 to 3: an ordinary fare, a zero and the marker -1. Late at night
    // 150 becomes 300, while 0 and -1 must come through unchanged.
    f.table.SetFareData(1, 3, 150);
    f.table.SetFareData(1, 4, 0);
    f.table.SetFareData(1, 5, -1);
    struct Case {
        bool lateNight;
        int cell;
        int expected;
    } cases[] = {{true, 1, 300}, {true, 2, 0}, {true, 3, -1}, {false, 1, 150}, {false, 3, -1}};
    for (const Case& c : cases) {
        const DisplayPlan p = planDispData(1, f.table, f.state, f.options, c.lateNight, f.now);
        EXPECT_EQ(f.valueOf(p, c.cell).toInt(), c.expected) << c.cell << " late " << c.lateNight;
    }
}

TEST(DispData, SectionLimitsWhichCellsAreWritten)
{
    Fixture f;
    // Writing starts at the cell of the section and ends at cell 70, so section 5 gives 70 - 5 + 1
    // = 66 writes and cell 4 stays untouched.
    f.state.SectionNo = 5;
    DisplayPlan p = planDispData(1, f.table, f.state, f.options, false, f.now);
    EXPECT_FALSE(f.valueOf(p, 4).isValid());
    EXPECT_EQ(f.valueOf(p, 5).toInt(), 105);
    EXPECT_EQ(p.writes.size(), 66u);

    // Section 80 lies past the last cell: no fare is written, yet the stop name is still filled
    // in.
    f.state.SectionNo = 80;
    p = planDispData(1, f.table, f.state, f.options, false, f.now);
    EXPECT_TRUE(p.writes.empty());
    EXPECT_EQ(p.stopName, QStringLiteral("停留所1"));
}

TEST(DispData, InformationDigitsReplaceFares)
{
    Fixture f;
    // The first four flags each switch on one information digit, and the matching Combo4 entry is
    // its cell counted from 0, so 2 means cell 3. The fifth Combo4 entry picks the data column the
    // same way: 149 is fare 150, which is 350 for stop 2.
    f.options.Check3 = {1, 1, 1, 1, 0};
    f.options.Combo4 = {2, 3, 4, 5, 149}; // cells 3, 4, 5, 6; data column 150
    const DisplayPlan p = planDispData(2, f.table, f.state, f.options, true, f.now);
    EXPECT_EQ(f.valueOf(p, 3).toInt(), 2);                     // stop order, counted from 1
    EXPECT_EQ(f.valueOf(p, 4).toInt(), 20);                    // ticket number
    EXPECT_EQ(f.valueOf(p, 5).toString(), QStringLiteral("00012")); // route as typed
    EXPECT_EQ(f.valueOf(p, 6).toInt(), 350);                   // data column, never doubled
    // No digit claims cell 7, so it keeps its fare and the late-night doubling applies there: 207
    // gives 414.
    EXPECT_EQ(f.valueOf(p, 7).toInt(), 2 * 207);
    EXPECT_EQ(p.routeNumber, 12);

    f.options.Check3[4] = 1; // "0から数える"
    EXPECT_EQ(f.valueOf(planDispData(1, f.table, f.state, f.options, false, f.now), 3).toInt(), 0);
}

TEST(DispData, DoubledFareBeyondSixteenBitsIsBlankedAndReported)
{
    Fixture f;
    // Doubling gives 40000 and -40000, both outside -32768 to 32767, so the limit is tested on
    // each side. Cell 11 between them and the ticket number in cell 70 show that planning carries
    // on after an overflow.
    f.table.SetFareData(1, 3 + 9, 20000);  // cell 10
    f.table.SetFareData(1, 3 + 11, -20000); // cell 12
    f.options.Check3[1] = 1;
    f.options.Combo4[1] = 69; // ticket number in cell 70
    const DisplayPlan p = planDispData(1, f.table, f.state, f.options, true, f.now);
    ASSERT_TRUE(p.overflow.has_value());
    EXPECT_EQ(p.overflow->cell, 10); // the first one is reported
    EXPECT_EQ(f.valueOf(p, 10), QVariant(QStringLiteral(" ")));
    EXPECT_EQ(f.valueOf(p, 12), QVariant(QStringLiteral(" ")));
    EXPECT_EQ(f.valueOf(p, 11).toInt(), 2 * 111); // the rest of the stop is shown
    EXPECT_EQ(f.valueOf(p, 70).toInt(), 10);
    EXPECT_EQ(p.stopName, QStringLiteral("停留所1"));
    EXPECT_TRUE(fareOverflowMessage(*p.overflow).contains(QStringLiteral("40000")));
    // Without doubling, 20000 fits in 16 bits, so the same table gives no overflow.
    EXPECT_FALSE(planDispData(1, f.table, f.state, f.options, false, f.now).overflow.has_value());
}

TEST(DispData, TicketDateFollowsTheDateOption)
{
    Fixture f;
    f.state.RouteSetDate = QStringLiteral("04-01-2026");
    f.options.Label10 = QStringLiteral("2009/03/05");
    // Exactly one flag is set at a time: the first takes the clock's date, the second the date
    // stored when the route was set, the third the text typed in the options, passed on in its own
    // format.
    f.options.Option4 = {true, false, false};
    EXPECT_EQ(planDispData(1, f.table, f.state, f.options, false, f.now).dateText, QStringLiteral("12-20-2026"));
    EXPECT_EQ(planDispData(1, f.table, f.state, f.options, false, f.now).timeText, QStringLiteral("08:05:09"));
    f.options.Option4 = {false, true, false};
    EXPECT_EQ(planDispData(1, f.table, f.state, f.options, false, f.now).dateText, QStringLiteral("04-01-2026"));
    f.options.Option4 = {false, false, true};
    EXPECT_EQ(planDispData(1, f.table, f.state, f.options, false, f.now).dateText, QStringLiteral("2009/03/05"));
    EXPECT_EQ(routeSetDateText(f.options, f.now), QStringLiteral("2009/03/05"));
}

TEST(Stepping, StopsAtBothEnds)
{
    ConsoleState s;
    s.StopCount = 10;
    // CurrentStop counts from 0, so 9 is the last of 10 stops. A refused step returns false and
    // leaves the position alone instead of wrapping round.
    s.CurrentStop = 9;
    EXPECT_FALSE(stepCurrentStop(s, true));
    EXPECT_EQ(s.CurrentStop, 9);
    EXPECT_TRUE(stepCurrentStop(s, false));
    EXPECT_EQ(s.CurrentStop, 8);
    s.CurrentStop = 0;
    EXPECT_FALSE(stepCurrentStop(s, false));
    EXPECT_EQ(s.CurrentStop, 0);
}

TEST(Stepping, SoundByDataColumn)
{
    Fixture f;
    // In this mode the value in the chosen data column selects the sound: 1, 2 and 3 map to slots
    // 8, 9 and 10, and other values such as 0, 4 or -1 give an empty path.
    f.options.Option2 = {false, true, true, false};
    f.options.Combo1 = 0;
    f.options.txtSelectSound[8] = QStringLiteral("one.wav");
    f.options.txtSelectSound[9] = QStringLiteral("two.wav");
    f.options.txtSelectSound[10] = QStringLiteral("three.wav");
    struct Case {
        int value;
        const char* path;
    } cases[] = {{1, "one.wav"}, {2, "two.wav"}, {3, "three.wav"}, {0, ""}, {4, ""}, {-1, ""}};
    for (const Case& c : cases) {
        f.table.SetFareData(2, 3, c.value);
        EXPECT_EQ(chooseStepSound(f.table, 2, f.options).path, QString::fromLatin1(c.path)) << c.value;
    }
    // The loop left -1 in the data column, which has no sound of its own, so step.wav can only
    // come from the fixed sound in slot 7.
    f.options.Option2 = {true, false, true, false};
    f.options.txtSelectSound[7] = QStringLiteral("step.wav");
    f.options.Option6 = {true, false};
    const StepSound s = chooseStepSound(f.table, 2, f.options);
    EXPECT_EQ(s.path, QStringLiteral("step.wav"));
    EXPECT_EQ(s.synchronous, -1);
}

TEST(RouteEntry, SectionTextsAreClamped)
{
    struct Case {
        const char* text;
        int expected;
    } cases[] = {{"", 1}, {"000", 1}, {"999", 300}, {"301", 300}, {"300", 300}, {"007", 7}, {"12x", 12}};
    // Empty text and zero rise to 1 and larger numbers drop to 300; reading stops at the first
    // non-digit, so 12x gives 12. The top is 300 because a file holds at most 301 stops and a
    // section must be below the stop count.
    for (const Case& c : cases)
        EXPECT_EQ(sectionNumberFromText(QString::fromLatin1(c.text)), c.expected) << c.text;
}
