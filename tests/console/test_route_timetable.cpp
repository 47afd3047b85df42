/*
 * Checks how timetable times and whole files are parsed, written and refused. Times are seconds
 * counted from the start of the service day, so they can pass 24 hours. One test writes stops and
 * reads the result back; the others hand the reader literal texts. The reader returns either stops
 * or an error that begins with the line at fault, and the tests look at both sides.
 */
#include "console/RouteTimetable.h"

#include <gtest/gtest.h>

using namespace velodna;

namespace {

struct Times {
    int row, arrival, departure;
};

// The ASSERT lines leave this helper, not the calling test. They come first because a wrong count
// would make the indexing below run past the end.
void expectTimes(const TimetableRead& got, const std::vector<Times>& want, const char* name)
{
    ASSERT_TRUE(got.error.isEmpty()) << name << ": " << got.error.toStdString();
    ASSERT_EQ(got.stops.size(), want.size()) << name;
    for (size_t k = 0; k < want.size(); ++k) {
        EXPECT_EQ(got.stops[k].row, want[k].row) << name << " stop " << k;
        EXPECT_EQ(got.stops[k].arrival, want[k].arrival) << name << " stop " << k;
        EXPECT_EQ(got.stops[k].departure, want[k].departure) << name << " stop " << k;
    }
}

TEST(RouteTimetable, Times)
{
    // Three fields are required and minutes stay below 60. Hours may have one digit or two and may
    // exceed 23, so 25:10:00 passes while 100:00:00 does not.
    const struct {
        const char* text;
        std::optional<int> seconds;
    } cases[] = {
        {"08:00:00", 8 * 3600},
        {"8:05:30", 8 * 3600 + 5 * 60 + 30},
        {"25:10:00", 25 * 3600 + 600}, // past midnight, on the same service day
        {"08:60:00", std::nullopt},
        {"08:00", std::nullopt},
        {"08:00:00:00", std::nullopt},
        {"-1:00:00", std::nullopt},
        {"08:0a:00", std::nullopt},
        {"100:00:00", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseTimetableTime(QString::fromLatin1(c.text)), c.seconds) << c.text;
    // 25 * 3600 + 61 is 90061 seconds; the hour is written as 25, not wrapped to 1.
    EXPECT_EQ(timetableTimeText(25 * 3600 + 61), QStringLiteral("25:01:01"));
    EXPECT_EQ(timetableFileName(QStringLiteral("12")), QStringLiteral("12tt.csv"));
}

TEST(RouteTimetable, WrittenFileReadsBack)
{
    // The first stop has no arrival and the last no departure. 28800 is 08:00:00, 29040 is
    // 08:04:00, 29100 is 08:05:00 and 29400 is 08:10:00.
    const std::vector<TimetableStop> stops{
        {1, std::nullopt, 28800}, {2, 29040, 29100}, {3, 29400, std::nullopt}};
    const QByteArray file = writeTimetableFile(stops);
    // A missing time is written as an empty field; it is filled in when reading, not when writing.
    EXPECT_EQ(file, QByteArray("row,arrival,departure\n1,,08:00:00\n2,08:04:00,08:05:00\n3,08:10:00,\n"));
    // A missing time is the stop's other time.
    expectTimes(readTimetableFile(file), {{1, 28800, 28800}, {2, 29040, 29100}, {3, 29400, 29400}},
                "written");
}

// From 28800 to 29340 there are 540 seconds over three steps, so 180 each: the untimed stops get
// 28980 and 29160, with arrival and departure equal.
TEST(RouteTimetable, UntimedStopsSpreadBetweenTimedOnes)
{
    // Stops 2 and 3 untimed between a departure at 08:00 and an arrival at
    // 08:09; CR LF and a blank line are read too.
    expectTimes(readTimetableFile("row,arrival,departure\r\n1,08:00:00,08:00:00\r\n2,,\r\n\r\n3,,\r\n"
                                  "4,08:09:00,08:10:00\r\n"),
                {{1, 28800, 28800}, {2, 28980, 28980}, {3, 29160, 29160}, {4, 29340, 29400}}, "spread");
}

TEST(RouteTimetable, BadFilesAreRefusedWithTheirLine)
{
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"", "line 1: the first line"},
        {"stop,time\n1,08:00:00,08:00:00\n", "line 1: the first line"},
        {"row,arrival,departure\n", "line 1: no stops"},
        {"row,arrival,departure\n1,08:00:00\n", "line 2: not three fields"},
        {"row,arrival,departure\n0,08:00:00,08:00:00\n", "line 2: row \"0\""},
        {"row,arrival,departure\n2,08:00:00,08:00:00\n2,08:01:00,08:01:00\n",
         "line 3: row 2 does not follow"},
        {"row,arrival,departure\n1,8 am,08:00:00\n", "line 2: \"8 am\" is not a time"},
        {"row,arrival,departure\n1,08:01:00,08:00:00\n", "line 2: departs before it arrives"},
        {"row,arrival,departure\n1,,\n2,08:00:00,08:00:00\n", "line 2: the first stop has no time"},
        {"row,arrival,departure\n1,08:00:00,08:00:00\n2,,\n", "line 3: the last stop has no time"},
        {"row,arrival,departure\n1,08:00:00,08:05:00\n2,08:04:00,08:04:00\n", "line 3: arrives before"},
        // Untimed stops between two times that run backwards.
        {"row,arrival,departure\n1,08:00:00,08:05:00\n2,,\n\n3,07:00:00,07:00:00\n",
         "line 3: arrives before"},
    };
    for (const auto& c : cases) {
        const TimetableRead got = readTimetableFile(c.text);
        // A refused file yields no stops at all, not those read before the bad line.
        EXPECT_TRUE(got.stops.empty()) << c.text;
        // Just the beginning is compared, which leaves the rest of the wording free to change.
        EXPECT_TRUE(got.error.startsWith(QString::fromUtf8(c.error)))
            << c.text << " gave: " << got.error.toStdString();
    }
}

} // namespace
