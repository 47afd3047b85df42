/*
 * Feeds typed command lines to the argument parser and checks what comes back: a filled command,
 * or none and an error text. Another part hands one sample state map to the JSON, one-line and
 * multi-line formatters and compares what they make of it. The last part checks when each
 * timetable step falls due, in milliseconds from the start of a run. The tests share only the two
 * small helpers and no state, so they can run in any order.
 */
#include "velodnactl/CtlCommand.h"

#include <QJsonArray>
#include <gtest/gtest.h>

using namespace velodna;

namespace {

// Splits at spaces and drops empty parts, so an empty line becomes an empty list and no argument
// can hold a space. The list has no program name in front: its first entry is already the command.
CtlParse parse(const char* line)
{
    return parseCtlArguments(QString::fromUtf8(line).split(u' ', Qt::SkipEmptyParts));
}

TEST(VelodnaCtl, CommandsAndTheirArguments)
{
    // The word is kept as typed for commands that take one from a fixed list. The flag is true for
    // the exact word "on" alone: "stop" and even "on2" leave it false.
    const struct {
        const char* line;
        CtlVerb verb;
        const char* word;
        bool on;
    } cases[] = {
        {"--help", CtlVerb::Help, "", false},
        {"-h", CtlVerb::Help, "", false},
        {"--version", CtlVerb::Version, "", false},
        {"reset", CtlVerb::Reset, "", false},
        {"next", CtlVerb::Next, "", false},
        {"back", CtlVerb::Back, "", false},
        {"clear on", CtlVerb::Clear, "on", true},
        {"clear off", CtlVerb::Clear, "off", false},
        {"late-night on", CtlVerb::LateNight, "on", true},
        {"tape stop", CtlVerb::Tape, "stop", false},
        {"backlight on2", CtlVerb::Backlight, "on2", false},
        {"state", CtlVerb::State, "", false},
        {"watch --json", CtlVerb::Watch, "", false},
    };
    for (const auto& c : cases) {
        const CtlParse p = parse(c.line);
        // Ends the test before an empty command is dereferenced below, and prints the parser's own
        // reason with the line that failed.
        ASSERT_TRUE(p.command) << c.line << ": " << p.error.toStdString();
        EXPECT_EQ(p.command->verb, c.verb) << c.line;
        EXPECT_EQ(p.command->word, QString::fromUtf8(c.word)) << c.line;
        EXPECT_EQ(p.command->on, c.on) << c.line;
        // The expected value comes from the line itself, so in this table only "watch --json" must
        // set the flag.
        EXPECT_EQ(p.command->json, QString::fromUtf8(c.line).endsWith(QLatin1String("--json"))) << c.line;
    }

    // The route and section go on as typed: the program judges them as the
    // keypad does.
    const CtlParse route = parse("route 012 1");
    ASSERT_TRUE(route.command);
    EXPECT_EQ(route.command->verb, CtlVerb::Route);
    // The leading zero must survive: 012 kept as a number would come back as 12.
    EXPECT_EQ(route.command->route, QStringLiteral("012"));
    EXPECT_EQ(route.command->section, QStringLiteral("1"));
}

TEST(VelodnaCtl, RunOptions)
{
    CtlParse p = parse("run --interval 0.05 --tape");
    ASSERT_TRUE(p.command) << p.error.toStdString();
    EXPECT_EQ(p.command->verb, CtlVerb::Run);
    EXPECT_EQ(p.command->interval, 0.05);
    EXPECT_TRUE(p.command->tape);
    EXPECT_FALSE(p.command->timetable);

    p = parse("run --timetable --speed 2 --fare-folder /tmp/routes");
    ASSERT_TRUE(p.command) << p.error.toStdString();
    EXPECT_TRUE(p.command->timetable);
    // An interval that was not given tests as false, which is how a timetable run is told from one
    // at a fixed pace.
    EXPECT_FALSE(p.command->interval);
    EXPECT_EQ(p.command->speed, 2.0);
    EXPECT_EQ(p.command->fareFolder, QStringLiteral("/tmp/routes"));
    // Without --speed the factor is 1, the timetable's own pace.
    EXPECT_EQ(parse("run --timetable").command->speed, 1.0);
}

TEST(VelodnaCtl, WrongArgumentsAreRefusedWithAReason)
{
    // Each reason is only a part of the message. "-1" must be taken as the value of --interval and
    // refused for its range, not as an option. Qt converts "nan" and "inf" to doubles without
    // complaint, so a successful conversion is not enough, and 1e9 is a proper number refused for
    // its size.
    const struct {
        const char* line;
        const char* reason;
    } cases[] = {
        {"", "no command"},
        {"fly", "unknown command \"fly\""},
        {"next 2", "next: takes no arguments"},
        {"route 12", "route: give the route and the section"},
        {"route 12 1 3", "route: give the route and the section"},
        {"clear yes", "clear: give one of on|off"},
        {"tape", "tape: give one of next|back|stop"},
        {"backlight on3", "backlight: give one of off|on1|on2"},
        {"state --yaml", "state: the only option is --json"},
        {"run", "give --interval SECONDS or --timetable"},
        {"run --interval 1 --timetable", "give --interval SECONDS or --timetable"},
        {"run --interval", "unknown or incomplete option \"--interval\""},
        {"run --interval 0", "--interval 0: a number of seconds"},
        {"run --interval -1", "--interval -1: a number of seconds"},
        {"run --interval nan", "--interval nan: a number of seconds"},
        {"run --interval 1e9", "--interval 1e9: a number of seconds"},
        {"run --timetable --speed 0", "--speed 0: a factor"},
        {"run --timetable --speed inf", "--speed inf: a factor"},
        {"run --timetable --tape", "--tape goes with --interval"},
        {"run --interval 1 --speed 2", "--speed and --fare-folder go with --timetable"},
        {"run --interval 1 --fare-folder /tmp", "--speed and --fare-folder go with --timetable"},
        {"run --interval 1 --loop", "unknown or incomplete option \"--loop\""},
    };
    for (const auto& c : cases) {
        const CtlParse p = parse(c.line);
        EXPECT_FALSE(p.command) << c.line;
        EXPECT_TRUE(p.error.contains(QString::fromUtf8(c.reason)))
            << c.line << " gave: " << p.error.toStdString();
    }
}

QVariantMap sampleState()
{
    // Seventy null strings, of which two are filled. Indexes count from 0 but the text output
    // counts from 1, so fares[2] is printed as "3:180".
    QStringList fares(70);
    fares[0] = QStringLiteral("210");
    fares[2] = QStringLiteral("180");
    return {{QStringLiteral("route"), QStringLiteral("12")},
            {QStringLiteral("section"), QVariant::fromValue(short(1))},
            {QStringLiteral("stop"), 3},
            {QStringLiteral("stopIndex"), 3},
            {QStringLiteral("stopCount"), 28},
            {QStringLiteral("stopName"), QStringLiteral("市役所前")},
            {QStringLiteral("fares"), fares},
            {QStringLiteral("displayClear"), false},
            {QStringLiteral("lateNight"), true},
            {QStringLiteral("tapePosition"), 2},
            {QStringLiteral("tapeCount"), 29},
            {QStringLiteral("routeLoaded"), true}};
}

TEST(VelodnaCtl, StateAsJsonAndText)
{
    const QJsonObject json = ctlStateJson(sampleState());
    // The section comes over the bus as a 16-bit number: still a number.
    EXPECT_TRUE(json.value(QStringLiteral("section")).isDouble());
    EXPECT_EQ(json.value(QStringLiteral("section")).toInt(), 1);
    EXPECT_EQ(json.value(QStringLiteral("stopCount")).toInt(), 28);
    EXPECT_EQ(json.value(QStringLiteral("route")).toString(), QStringLiteral("12"));
    EXPECT_TRUE(json.value(QStringLiteral("lateNight")).isBool());
    // JSON keeps all 70 places, blanks included, so an index still names its place; the text form
    // below leaves the blanks out.
    const QJsonArray fares = json.value(QStringLiteral("fares")).toArray();
    ASSERT_EQ(fares.size(), 70);
    EXPECT_EQ(fares[2].toString(), QStringLiteral("180"));
    EXPECT_EQ(fares[1].toString(), QString());

    EXPECT_EQ(ctlStateLine(sampleState()), QStringLiteral("route 12 section 1: stop 3 (3/28) 市役所前"));
    EXPECT_EQ(ctlStateText(sampleState()), QStringLiteral("route 12 section 1: stop 3 (3/28) 市役所前\n"
                                                          "fares: 1:210 3:180\n"
                                                          "display clear: off, late night: on\n"
                                                          "tape: 2 of 29"));
    // A map with nothing but this flag is enough: the other keys may be missing when no route is
    // loaded.
    EXPECT_EQ(ctlStateLine({{QStringLiteral("routeLoaded"), false}}), QStringLiteral("no route loaded"));
}

TEST(VelodnaCtl, TimetableStepsFallDueAtEachDepartureScaled)
{
    // Rows 2..4 of a route begun at section 2: arrive 08:00, leave 08:01,
    // then 08:05 and 08:09 (the last departure is never used).
    const std::vector<TimetableStop> stops{
        {2, 28800, 28860}, {3, 29040, 29100}, {4, 29340, 29340}, {5, 29600, 29600}};
    // A step is due at the departure of its row less the arrival at the start row, divided by the
    // speed. For start 2 and row 3 that is 29100 - 28800 = 300 s, so 300000 ms, or 150000 at
    // double speed. Start 4 with row 3 gives 29100 - 29340, below zero, and is held at 0. A start
    // or row that is not in the table has no due time.
    const struct {
        int start, row;
        double speed;
        std::optional<qint64> due;
    } cases[] = {
        {2, 2, 1.0, 60000},
        {2, 3, 1.0, 300000},
        {2, 4, 1.0, 540000},
        {2, 3, 2.0, 150000},
        {2, 3, 0.5, 600000}, // slower than the trip
        {3, 3, 1.0, 60000},  // a run begun at a later stop
        {4, 3, 1.0, 0},      // a stop already left: due at once
        {2, 6, 1.0, std::nullopt},
        {1, 2, 1.0, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ctlTimetableStepDue(stops, c.start, c.row, c.speed), c.due)
            << c.start << " " << c.row << " " << c.speed;
}

} // namespace
