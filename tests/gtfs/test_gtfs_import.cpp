/*
 * Follows GTFS tables held in memory through to what an import yields: fare records, tape entries,
 * a timetable, readings and notes. Feed starts as a working set of tables that a case replaces or
 * drops, its load() parses them with loadGtfsFeed, and importGtfsTrip turns one trip of the result
 * into output. An error may come from either stage, and a failed import leaves no records.
 * Problems that do not stop the import, such as an unusable time, come back as notes. The last
 * test works on text alone, merging readings into an existing readings file.
 */
#include "gtfs/GtfsImport.h"

#include "common/PanelCells.h"
#include "console/FareCsv.h"
#include "sound/TapeFile.h"

#include <QMap>
#include <gtest/gtest.h>

using namespace velodna;

namespace {

// A small feed, table by table; a case changes what it needs.
struct Feed {
    // Trip T calls at A, B, C and D in that order. A and B share zone Z1, so the fares from A are
    // 150 to B, 200 to C and 260 to D. Many cases below count on these rows, both for their fares
    // and for the line numbers in expected errors, so a change here reaches far beyond one test.
    QMap<QString, QByteArray> files{
        {"stops.txt", "stop_id,stop_name,zone_id\nA,駅前,Z1\nB,本町,Z1\nC,市場,Z2\nD,港,Z3\n"},
        {"routes.txt", "route_id,route_short_name\nR,1\n"},
        {"trips.txt", "route_id,trip_id,direction_id\nR,T,0\n"},
        {"stop_times.txt", "trip_id,stop_id,stop_sequence\nT,A,1\nT,B,2\nT,C,3\nT,D,4\n"},
        {"fare_attributes.txt", "fare_id,price,currency_type\nF1,150,JPY\nF2,200,JPY\nF3,260,JPY\n"},
        {"fare_rules.txt",
         "fare_id,origin_id,destination_id\nF1,Z1,Z1\nF2,Z1,Z2\nF3,Z1,Z3\nF1,Z2,Z2\nF2,Z2,Z3\nF1,Z3,Z3\n"},
    };
    // Replaces the whole table, header included. Returning the object lets a case chain changes on
    // a temporary Feed, which is copied into the case table before the temporary ends.
    Feed& set(const char* name, const char* text)
    {
        files[QString::fromUtf8(name)] = QByteArray(text);
        return *this;
    }
    // Takes the table out altogether, which is not the same as an empty one: the loader then finds
    // no such file.
    Feed& drop(const char* name)
    {
        files.remove(QString::fromUtf8(name));
        return *this;
    }
    // Builds the file set anew on each call, so one Feed can be changed and loaded again. The set
    // is gone when this returns, so the loaded feed has to hold its own data.
    GtfsLoad load() const
    {
        MemoryFeedFiles m;
        for (auto it = files.begin(); it != files.end(); ++it)
            m.add(it.key(), it.value());
        return loadGtfsFeed(m);
    }
};

// Names the trip outright, so the choice by route and direction plays no part.
GtfsImportRequest trip(const char* id = "T")
{
    GtfsImportRequest r;
    r.tripId = QString::fromUtf8(id);
    return r;
}

// Row k of the expected matrix: the fares of tickets 1..k at stop k.
using Matrix = std::vector<std::vector<int>>;

// An ASSERT here leaves only this helper, not the calling test. The size check has to come before
// the loop, which indexes records by the rows of the matrix.
void expectFares(const GtfsImport& got, const Matrix& m, const char* name)
{
    ASSERT_FALSE(got.error) << name << ": " << got.error->formatted().toStdString();
    ASSERT_EQ(got.records.size(), m.size()) << name;
    for (size_t k = 0; k < m.size(); ++k) {
        const FareRecord& r = got.records[k];
        EXPECT_EQ(r.ticketNo, int(k + 1)) << name;
        for (int i = 0; i < kFareCellCount; ++i) {
            // A row lists only the tickets issued so far. For the row {150, 150} tickets 1 and 2
            // must cost 150 and the remaining cells, up to ticket 70, must hold -1.
            const int want = size_t(i) < m[k].size() ? m[k][size_t(i)] : -1; // not issued yet
            EXPECT_EQ(r.fares[size_t(i)], want) << name << ": stop " << k + 1 << " ticket " << i + 1;
        }
        // The columns behind the ticket cells hold 0, not the -1 of an unissued ticket.
        for (int i = kFareCellCount; i < kDataColumnCount; ++i)
            EXPECT_EQ(r.fares[size_t(i)], 0) << name << ": column " << i + 1;
    }
}

} // namespace

// Each row is a stop reached and each entry the stop where a ticket was issued. The last row of
// the unchanged feed, {260, 260, 200, 150}, is the fare at D: from A and B in Z1 260, from C in Z2
// 200, and from D itself the Z3 to Z3 fare of 150.
TEST(GtfsImport, FareMatrixOfEachSmallFeed)
{
    // Blank rule fields match anything but rank below named ones. In the case of several rules of
    // one rank, Z1 to Z2 costs 200: F2 beats F3 because it is cheaper at the same rank, while F1
    // at 150 loses although it is cheaper still, since it names no zones. It then serves the pairs
    // nobody names, such as Z1 to Z3.
    const struct {
        const char* name;
        Feed feed;
        GtfsImportRequest request;
        // A stop's own ticket needs a fare too. Where no rule covers a zone to itself, C takes the
        // 200 it costs to go on to D, and D, with no next stop, keeps -1.
        Matrix fares;
    } cases[] = {
        {"zones by origin and destination",
         Feed{},
         trip(),
         {{150}, {150, 150}, {200, 200, 150}, {260, 260, 200, 150}}},
        {"stop_sequence order, not file order",
         Feed{}.set("stop_times.txt", "trip_id,stop_id,stop_sequence\nT,C,30\nT,A,5\nT,D,40\nT,B,10\n"),
         trip(),
         {{150}, {150, 150}, {200, 200, 150}, {260, 260, 200, 150}}},
        {"a rule naming the route wins over one that does not",
         Feed{}.set("fare_rules.txt",
                    "fare_id,route_id,origin_id,destination_id\nF3,,Z1,Z2\nF2,R,Z1,Z2\nF1,,,\n"),
         trip(),
         {{150}, {150, 150}, {200, 200, 150}, {150, 150, 150, 150}}},
        {"rules of another route are not used",
         Feed{}.set("fare_rules.txt", "fare_id,route_id,origin_id,destination_id\nF3,X,,\nF1,R,,\n"),
         trip(),
         {{150}, {150, 150}, {150, 150, 150}, {150, 150, 150, 150}}},
        {"several rules of one rank: the lowest",
         Feed{}.set("fare_rules.txt", "fare_id,origin_id,destination_id\nF3,Z1,Z2\nF2,Z1,Z2\nF1,,\n"),
         trip(),
         {{150}, {150, 150}, {200, 200, 150}, {150, 150, 150, 150}}},
        {"contains_id rules are not used",
         Feed{}.set("fare_rules.txt", "fare_id,origin_id,destination_id,contains_id\nF3,,,Z2\nF1,,,\n"),
         trip(),
         {{150}, {150, 150}, {150, 150, 150}, {150, 150, 150, 150}}},
        {"own stop without a same-zone rule: the fare to the next stop; at the terminal none",
         Feed{}.set("fare_rules.txt",
                    "fare_id,origin_id,destination_id\nF1,Z1,Z1\nF2,Z1,Z2\nF3,Z1,Z3\nF2,Z2,Z3\n"),
         trip(),
         {{150}, {150, 150}, {200, 200, 200}, {260, 260, 200, -1}}},
        {"a parent station lends its zone",
         Feed{}.set("stops.txt",
                    "stop_id,stop_name,zone_id,parent_station\nP,駅前,Z1,\nA,駅前,,P\nB,本町,Z1,\n"
                    "C,市場,Z2,\nD,港,Z3,\n"),
         trip(),
         {{150}, {150, 150}, {200, 200, 150}, {260, 260, 200, 150}}},
        {"one fare and no rules: everywhere",
         Feed{}.drop("fare_rules.txt").set("fare_attributes.txt", "fare_id,price\nF,220\n"),
         trip(),
         {{220}, {220, 220}, {220, 220, 220}, {220, 220, 220, 220}}},
        {"no fare files, a flat fare given",
         Feed{}.drop("fare_rules.txt").drop("fare_attributes.txt"),
         [] {
             auto r = trip();
             // This is the only source of fares here; the same feed without it is refused in
             // BadFeedsNameTheFileAndLine.
             r.flatFare = 230;
             return r;
         }(),
         {{230}, {230, 230}, {230, 230, 230}, {230, 230, 230, 230}}},
        {"a flat fare replaces the feed's fares",
         Feed{},
         [] {
             auto r = trip();
             // Zero is a fare that was given, not a missing one. It must override the feed's
             // prices and appear as 0 in each issued cell, distinct from -1.
             r.flatFare = 0;
             return r;
         }(),
         {{0}, {0, 0}, {0, 0, 0}, {0, 0, 0, 0}}},
        {"a price written with decimals",
         Feed{}.drop("fare_rules.txt").set("fare_attributes.txt", "fare_id,price\nF,190.00\n"),
         trip(),
         {{190}, {190, 190}, {190, 190, 190}, {190, 190, 190, 190}}},
    };
    for (const auto& c : cases) {
        const GtfsLoad load = c.feed.load();
        ASSERT_FALSE(load.error) << c.name << ": " << load.error->formatted().toStdString();
        expectFares(importGtfsTrip(load.feed, c.request), c.fares, c.name);
    }
}

TEST(GtfsImport, ChoosesTheLongestTripOfARouteAndDirection)
{
    Feed f;
    // Direction 0 has two trips. T wins with three stops against two, although "short" is listed
    // first, so the order in the file does not decide.
    f.set("trips.txt", "route_id,trip_id,direction_id\nR,short,0\nR,T,0\nR,back,1\n")
        .set("stop_times.txt", "trip_id,stop_id,stop_sequence\nshort,A,1\nshort,B,2\nT,A,1\nT,B,2\nT,C,3\n"
                               "back,C,1\nback,A,2\n");
    const GtfsLoad load = f.load();
    ASSERT_FALSE(load.error);
    GtfsImportRequest r;
    r.routeId = QStringLiteral("R");
    // Without a direction the route is ambiguous, and the import refuses instead of picking one.
    EXPECT_TRUE(importGtfsTrip(load.feed, r).error->text.contains(QStringLiteral("several directions")));
    r.direction = QStringLiteral("0");
    EXPECT_EQ(importGtfsTrip(load.feed, r).trip->id, QStringLiteral("T"));
    r.direction = QStringLiteral("2");
    // An unknown direction is answered with the ones the route has, so the user can correct the
    // request.
    EXPECT_TRUE(importGtfsTrip(load.feed, r).error->text.contains(QStringLiteral("its directions: 0, 1")));
    r.direction = QStringLiteral("1");
    r.flatFare = 180; // the feed has no fares from Z2 to Z1
    const GtfsImport back = importGtfsTrip(load.feed, r);
    ASSERT_FALSE(back.error);
    EXPECT_EQ(back.trip->id, QStringLiteral("back"));
    // The records follow the trip's own order, so the return trip starts at C.
    EXPECT_EQ(back.records[0].name, QStringLiteral("市場"));
}

TEST(GtfsImport, BadFeedsNameTheFileAndLine)
{
    const struct {
        const char* name;
        Feed feed;
        GtfsImportRequest request;
        const char* file;
        int line;
        const char* mentions;
    } cases[] = {
        {"missing required file", Feed{}.drop("stop_times.txt"), trip(), "stop_times.txt", 0, "missing"},
        {"missing column", Feed{}.set("stops.txt", "stop_id,zone_id\nA,Z1\n"), trip(), "stops.txt", 1,
         "stop_name"},
        {"stop time naming an unknown stop",
         Feed{}.set("stop_times.txt", "trip_id,stop_id,stop_sequence\nT,A,1\nT,X,2\n"), trip(),
         "stop_times.txt", 3, "\"X\""},
        {"stop_sequence given twice",
         Feed{}.set("stop_times.txt", "trip_id,stop_id,stop_sequence\nT,A,1\nT,B,1\n"), trip(),
         "stop_times.txt", 3, "twice"},
        {"trip with one stop", Feed{}.set("stop_times.txt", "trip_id,stop_id,stop_sequence\nT,A,1\n"), trip(),
         "trips.txt", 2, "at least two"},
        {"price not a number", Feed{}.set("fare_attributes.txt", "fare_id,price\nF1,150\nF2,abc\nF3,1\n"),
         trip(), "fare_attributes.txt", 3, "not a number"},
        {"price beyond 16 bits", Feed{}.set("fare_attributes.txt", "fare_id,price\nF1,150\nF2,40000\nF3,1\n"),
         trip(), "fare_attributes.txt", 3, "0..32767"},
        {"negative price", Feed{}.set("fare_attributes.txt", "fare_id,price\nF1,-5\n"), trip(),
         "fare_attributes.txt", 2, "0..32767"},
        {"rule naming an unknown fare", Feed{}.set("fare_rules.txt", "fare_id\nF1\nF9\n"), trip(),
         "fare_rules.txt", 3, "F9"},
        {"a zone pair without a fare",
         Feed{}.set("fare_rules.txt", "fare_id,origin_id,destination_id\nF1,Z1,Z1\nF2,Z1,Z2\n"), trip(),
         "fare_rules.txt", 0, "to stop 4 \"港\" (zone Z3, stops.txt:5)"},
        {"no fare files and no flat fare", Feed{}.drop("fare_rules.txt").drop("fare_attributes.txt"), trip(),
         "fare_attributes.txt", 0, "--flat-fare"},
        {"several fares and no rules", Feed{}.drop("fare_rules.txt"), trip(), "fare_rules.txt", 0,
         "--flat-fare"},
        {"bad quoting", Feed{}.set("routes.txt", "route_id\nR\n\"S\n"), trip(), "routes.txt", 3,
         "never closed"},
        {"not utf-8", Feed{}.set("stops.txt", "stop_id,stop_name\nA,\x89\x77\n"), trip(), "stops.txt", 2,
         "UTF-8"},
        {"unknown trip", Feed{}, trip("nope"), "trips.txt", 0, "nope"},
        {"trip of an unknown route", Feed{}.set("trips.txt", "route_id,trip_id\nQ,T\n"), trip(), "trips.txt",
         2, "\"Q\""},
    };
    for (const auto& c : cases) {
        const GtfsLoad load = c.feed.load();
        std::optional<GtfsMessage> error = load.error;
        // Faults in the tables themselves may already stop the load, others appear only once a
        // trip is imported. The case does not say which stage it expects, and load.feed is used
        // only after a clean load.
        if (!error) {
            const GtfsImport got = importGtfsTrip(load.feed, c.request);
            error = got.error;
            if (error) {
                // A refused import must not leave a partly filled fare table that could be written
                // out.
                EXPECT_TRUE(got.records.empty()) << c.name;
            }
        }
        ASSERT_TRUE(error) << c.name;
        EXPECT_EQ(error->file, QString::fromUtf8(c.file))
            << c.name << ": " << error->formatted().toStdString();
        EXPECT_EQ(error->line, c.line) << c.name << ": " << error->formatted().toStdString();
        EXPECT_TRUE(error->text.contains(QString::fromUtf8(c.mentions)))
            << c.name << ": " << error->formatted().toStdString();
    }
}

// A feed of more records than the import holds is refused at the first one
// too many, named by its table and line, rather than read into memory.
TEST(GtfsImport, MoreRecordsThanAFeedMayHoldAreRefused)
{
    // Builds a header and count rows, numbered from 0 so that the ids are unique; row turns each
    // number into a line of the table.
    const auto rows = [](const char* header, int count, auto row) {
        QByteArray t = QByteArray(header) + '\n';
        for (int i = 0; i < count; ++i)
            t += row(QByteArray::number(i)) + '\n';
        return t;
    };
    const struct {
        const char* file;
        QByteArray table;
        int limit;
        const char* what;
    } cases[] = {
        {"stops.txt",
         rows("stop_id,stop_name", kMaxGtfsStops + 1, [](const QByteArray& i) { return i + ",n"; }),
         kMaxGtfsStops, "stops"},
        {"routes.txt", rows("route_id", kMaxGtfsRoutes + 1, [](const QByteArray& i) { return i; }),
         kMaxGtfsRoutes, "routes"},
        {"trips.txt",
         rows("route_id,trip_id", kMaxGtfsTrips + 1, [](const QByteArray& i) { return "R," + i; }),
         kMaxGtfsTrips, "trips"},
    };
    for (const auto& c : cases) {
        Feed feed;
        // Stored directly because the table is already a QByteArray. The other tables stay as they
        // were, so the stop times now name stops that the numbered table lacks; the limit must be
        // reported ahead of that.
        feed.files[QString::fromUtf8(c.file)] = c.table;
        const GtfsLoad load = feed.load();
        ASSERT_TRUE(load.error) << c.file;
        EXPECT_EQ(load.error->file, QString::fromUtf8(c.file));
        EXPECT_EQ(load.error->line, c.limit + 2) << load.error->formatted().toStdString();
        EXPECT_TRUE(load.error->text.startsWith(QStringLiteral("more than %1 %2").arg(c.limit).arg(c.what)))
            << load.error->formatted().toStdString();
    }
}

namespace {

// Makes trip T with the given number of stops, each named after its position, so a test can tell
// from a name which stop it got. The stops have no zones for the default fare rules to match, so
// callers give a flat fare.
Feed longTrip(int stops)
{
    QByteArray st = "stop_id,stop_name\n", times = "trip_id,stop_id,stop_sequence\n";
    for (int k = 1; k <= stops; ++k) {
        st += "S" + QByteArray::number(k) + ",停留所" + QByteArray::number(k) + "\n";
        times += "T,S" + QByteArray::number(k) + "," + QByteArray::number(k) + "\n";
    }
    Feed f;
    f.files["stops.txt"] = st;
    f.files["stop_times.txt"] = times;
    return f;
}

} // namespace

TEST(GtfsImport, TripsBeyondTheTicketsAreRefusedUnlessCut)
{
    // 71 is one stop more than there are tickets. 302 is one past a second, larger limit, which
    // has its own message. Both refusals must mention the option that gets round them.
    for (const auto& [stops, limit] : {std::pair{71, "tickets 1..70"}, std::pair{302, "at most 301 stops"}}) {
        const GtfsLoad load = longTrip(stops).load();
        ASSERT_FALSE(load.error);
        GtfsImportRequest r = trip();
        r.flatFare = 200;
        const GtfsImport refused = importGtfsTrip(load.feed, r);
        ASSERT_TRUE(refused.error) << stops;
        EXPECT_TRUE(refused.error->text.contains(QLatin1String(limit)))
            << refused.error->formatted().toStdString();
        EXPECT_TRUE(refused.error->text.contains(QLatin1String("--cut")));

        // Only this flag changes between the two imports. The first 70 stops are kept, and the
        // note names the rest: 71..71 for the shorter trip, 71..302 for the longer.
        r.cut = true;
        const GtfsImport cut = importGtfsTrip(load.feed, r);
        ASSERT_FALSE(cut.error);
        ASSERT_EQ(cut.records.size(), size_t(kFareCellCount));
        EXPECT_EQ(cut.records.back().name, QStringLiteral("停留所70"));
        // The last ticket is issued at the last stop kept, so this cell shows that the table is
        // filled right to its corner.
        EXPECT_EQ(cut.records.back().fares[kFareCellCount - 1], 200);
        EXPECT_EQ(cut.tape.size(), size_t(kFareCellCount));
        EXPECT_EQ(cut.notes.filter(QStringLiteral("stops 71..%1 left out").arg(stops)).size(), 1)
            << cut.notes.join(QLatin1Char('|')).toStdString();
    }
    // Exactly as many stops as tickets is still allowed without cutting.
    const GtfsLoad seventy = longTrip(kFareCellCount).load();
    GtfsImportRequest r = trip();
    r.flatFare = 200;
    EXPECT_FALSE(importGtfsTrip(seventy.feed, r).error);
}

TEST(GtfsImport, TimetableOfTheKeptStops)
{
    // Stop C is passed without a time; the times run past midnight.
    Feed f;
    f.set("stop_times.txt", "trip_id,arrival_time,departure_time,stop_id,stop_sequence\n"
                            "T,23:58:00,23:59:00,A,1\nT,24:02:00,24:02:30,B,2\nT,,,C,3\nT, 24:10:00 ,,D,4\n");
    const GtfsLoad load = f.load();
    GtfsImport got = importGtfsTrip(load.feed, trip());
    ASSERT_FALSE(got.error);
    EXPECT_TRUE(got.notes.isEmpty()) << got.notes.join(QLatin1Char('|')).toStdString();
    // Hours run on past 24 and are not wrapped to 00, which would make B earlier than A. The
    // blanks around D's arrival are dropped. C keeps its row with empty fields, so row numbers
    // still match the stops.
    EXPECT_EQ(writeTimetableFile(got.timetable), QByteArray("row,arrival,departure\n1,23:58:00,23:59:00\n"
                                                            "2,24:02:00,24:02:30\n3,,\n4,24:10:00,\n"));

    // Times that cannot be run give no timetable, with the reason; the fare
    // file is made all the same.
    const struct {
        // The three tables fail in turn on a time that cannot be parsed, on an arrival at 07:05
        // after a departure at 08:00, and on a last stop with neither time. C has no time in any
        // of them, and that alone is no fault.
        const char* stopTimes;
        const char* note;
    } bad[] = {
        {"T,08:00:00,08:00:00,A,1\nT,8h05,08:05:00,B,2\nT,,,C,3\nT,08:20:00,,D,4\n", "stop 2 has a time"},
        {"T,08:00:00,08:00:00,A,1\nT,07:05:00,07:05:00,B,2\nT,,,C,3\nT,08:20:00,,D,4\n", "arrives before"},
        {"T,08:00:00,08:00:00,A,1\nT,08:05:00,08:05:00,B,2\nT,,,C,3\nT,,,D,4\n", "the last stop has no time"},
    };
    for (const auto& c : bad) {
        // Only this table is replaced; the others carry over from the first part of the test. The
        // joined text is a temporary that lasts until set() has copied it.
        f.set("stop_times.txt",
              (QByteArray("trip_id,arrival_time,departure_time,stop_id,stop_sequence\n") + c.stopTimes)
                  .constData());
        const GtfsLoad l = f.load();
        got = importGtfsTrip(l.feed, trip());
        ASSERT_FALSE(got.error) << c.note;
        EXPECT_EQ(got.records.size(), 4u);
        EXPECT_TRUE(got.timetable.empty()) << c.note;
        ASSERT_EQ(got.notes.size(), 1) << c.note;
        EXPECT_TRUE(got.notes[0].contains(QLatin1String(c.note))) << got.notes[0].toStdString();
    }
}

TEST(GtfsImport, NamesOutsideCp932AreReplacedVisiblyAndReported)
{
    Feed f;
    // The first character of B's name lies outside the 16-bit range, so a QString holds it as two
    // units.
    f.set("stops.txt", "stop_id,stop_name,zone_id\nA,駅前,Z1\nB,𠮷川橋,Z1\nC,市場,Z2\nD,港,Z3\n");
    const GtfsLoad load = f.load();
    const GtfsImport got = importGtfsTrip(load.feed, trip());
    ASSERT_FALSE(got.error);
    // The pair of units becomes one full-width question mark, not two.
    EXPECT_EQ(got.records[1].name, QStringLiteral("？川橋"));
    // The announcement uses the replaced name as well, so the tape and the fare file agree on what
    // the stop is called.
    EXPECT_EQ(got.tape[1].Text, QStringLiteral("次は、？川橋です。"));
    ASSERT_EQ(got.notes.size(), 1);
    for (const char* part : {"stops.txt:3", "\"B\"", "U+20BB7", "？川橋"})
        EXPECT_TRUE(got.notes[0].contains(QString::fromUtf8(part)))
            << part << ": " << got.notes[0].toStdString();
    // The names have to be encodable once replaced; a character left over would show as an error
    // here.
    EXPECT_TRUE(encodeFareFile(got.records).error.isEmpty());
}

TEST(GtfsImport, TapeDepartsAtTheFirstStopAndAnnouncesEachNext)
{
    const GtfsLoad load = Feed{}.load();
    const GtfsImport got = importGtfsTrip(load.feed, trip());
    ASSERT_FALSE(got.error);
    // Writing and parsing again checks the entries as a reader of the tape file would get them,
    // not just as they stand in memory.
    const TapeReadResult back = parseTapeFile(writeTapeFile(got.tape));
    ASSERT_TRUE(back.ok()) << back.error->reason.toStdString();
    // Four stops give four entries: the departure, then one announcement for each stop after the
    // first.
    ASSERT_EQ(back.entries.size(), 4u);
    EXPECT_TRUE(back.entries[0].Text.contains(QStringLiteral("港行き")))
        << back.entries[0].Text.toStdString();
    EXPECT_EQ(back.entries[0].StepFlag, 0); // the reset already shows the first stop
    const char* next[] = {"次は、本町です。", "次は、市場です。", "次は、港です。"};
    for (int k = 1; k < 4; ++k) {
        EXPECT_EQ(back.entries[size_t(k)].Text, QString::fromUtf8(next[k - 1]));
        // Each later entry steps once, so three steps lead from A to D.
        EXPECT_EQ(back.entries[size_t(k)].StepFlag, 1);
    }
    // Quotes in a name survive the file.
    const TapeReadResult quoted =
        parseTapeFile(writeTapeFile({{QStringLiteral("次は、\"港\",南です。"), 1, 1}}));
    ASSERT_TRUE(quoted.ok());
    // The name holds quotes and a comma, so it survives only if the field is quoted and its inner
    // quotes are escaped on writing and undone on parsing.
    EXPECT_EQ(quoted.entries[0].Text, QStringLiteral("次は、\"港\",南です。"));
}

TEST(GtfsImport, ReadingsFromEitherTranslationLayout)
{
    const struct {
        const char* name;
        const char* translations;
    } cases[] = {
        {"by record id and by value",
         "table_name,field_name,language,translation,record_id,record_sub_id,field_value\n"
         "stops,stop_name,ja-Hrkt,えきまえ,A,,\nstops,stop_name,en,Ekimae,A,,\nstops,stop_name,ja-Hrkt,"
         "いちば,,,市場\n"
         "routes,route_long_name,ja-Hrkt,ほんまち,,,本町\n"},
        {"older layout by name",
         "trans_id,lang,translation\n駅前,ja-Hrkt,えきまえ\n駅前,en,Ekimae\n市場,ja-Hrkt,いちば\n"},
    };
    for (const auto& c : cases) {
        const GtfsLoad load = Feed{}.set("translations.txt", c.translations).load();
        ASSERT_FALSE(load.error) << c.name;
        const GtfsImport got = importGtfsTrip(load.feed, trip());
        // Two readings, not more: the English rows are passed over, and the reading for 本町 in the
        // first layout belongs to a route name, so stop B, which is spelled the same, does not get
        // it.
        ASSERT_EQ(got.readings.size(), 2u) << c.name;
        EXPECT_EQ(got.readings[0].written, QStringLiteral("駅前"));
        // The feed gives hiragana and the import turns it into katakana.
        EXPECT_EQ(got.readings[0].reading, QStringLiteral("エキマエ"));
        EXPECT_EQ(got.readings[1].written, QStringLiteral("市場"));
        EXPECT_EQ(got.readings[1].reading, QStringLiteral("イチバ"));
        EXPECT_EQ(got.records[0].name, QStringLiteral("駅前")); // the fare file keeps the written name
    }
}

TEST(GtfsImport, ReadingsMergeKeepsTheUsersLines)
{
    const std::vector<GtfsReading> ours{{QStringLiteral("駅前"), QStringLiteral("エキマエ")},
                                        {QStringLiteral("市場"), QStringLiteral("イチバ")}};
    const struct {
        const char* name;
        QByteArray existing;
        // The last line for a name is the one in effect, so of two 駅前 lines only the second
        // changes. Names not yet present go to the end under the heading, set off by a blank line
        // unless the file was empty. Added lines use the file's own line ending, a missing final
        // one is supplied first, and when nothing differs the bytes stay the same, with no heading
        // added.
        QByteArray expected;
    } cases[] = {
        {"new file", "", "# route 1\n駅前=エキマエ\n市場=イチバ\n"},
        {"updates the line in effect, keeps comments and others",
         "# mine\n駅前 = エキ\n本町=ホンマチ\n駅前=エキマエ?\nbad line\n",
         "# mine\n駅前 = エキ\n本町=ホンマチ\n駅前=エキマエ\nbad line\n\n# route 1\n市場=イチバ\n"},
        {"keeps a bom and cr lf", "\xEF\xBB\xBF本町=ホンマチ\r\n市場=シジョウ\r\n",
         "\xEF\xBB\xBF本町=ホンマチ\r\n市場=イチバ\r\n\r\n# route 1\r\n駅前=エキマエ\r\n"},
        {"no final line end", "本町=ホンマチ", "本町=ホンマチ\n\n# route 1\n駅前=エキマエ\n市場=イチバ\n"},
        {"already up to date", "駅前=エキマエ\n市場=イチバ\n", "駅前=エキマエ\n市場=イチバ\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mergeReadings(c.existing, ours, QStringLiteral("route 1")), c.expected) << c.name;
    // 0x89 cannot begin a UTF-8 character, so the merge gives no result at all rather than text
    // with the user's lines garbled.
    EXPECT_FALSE(
        mergeReadings("\x89\x77=\x83\x47\x83\x4c\n", ours, QStringLiteral("route 1"))); // CP932, not UTF-8
}
