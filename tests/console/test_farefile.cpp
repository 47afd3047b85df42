/*
 * Tests loading binary fare files, from raw bytes up to the table and console state.
 * decodeFareFile turns bytes into records and findings, parseFareFile judges them for a section,
 * and LoadFareFile finds the file for a route and replaces the table and stop position when the
 * outcome is Loaded. A refused load must leave the previous route untouched, which the main test
 * checks for each refusal it lists. Path building and the message for each outcome are covered at
 * the end.
 */
#include "console/FareFile.h"

#include "common/FailureCode.h"
#include "test_fare_fixtures.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>
#include <gtest/gtest.h>
#include "common/Unprivileged.h"
#include <sys/stat.h>
#include <unistd.h>

using namespace velodna;
using namespace fixtures;

namespace {

// The previous route: what every refusal must leave in place.
void fillPrevious(FareTable& t, ConsoleState& s)
{
    t.ClearFareData();
    // Forty rows are more than the files loaded over them in the case table, so rows left behind
    // would show. The fare 999 is not a value the fixtures produce for a first fare, which has the
    // form 100 * k + 1.
    for (int r = 1; r <= 40; ++r) {
        t.SetFareData(r, 1, QStringLiteral("前の路線%1").arg(r));
        t.SetFareData(r, 2, r);
        t.SetFareData(r, 3, 999);
    }
    s.StopCount = 40;
    // A successful load sets the stop to section - 1, which is 0 or 3 in the cases below, so 7 can
    // only mean that the state was not touched.
    s.CurrentStop = 7;
}

bool tableIsPrevious(const FareTable& t)
{
    // Stops at the first row whose name or first fare changed, so a table overwritten only in part
    // counts as changed.
    for (int r = 1; r <= 40; ++r)
        if (t.row(r).StopName != QStringLiteral("前の路線%1").arg(r) || t.row(r).Fares[1] != 999)
            return false;
    return true;
}

// The trailing members have defaults, so a refusal case can end after its outcome, or after its
// code.
struct LoadCase {
    const char* name;
    // Prepares the temporary folder; returns the folder text to load from.
    std::function<QString(const QString& dir)> setup;
    // The text as typed; the loop passes it through routeDecimalText before loading.
    QString route;
    qint16 section;
    LoadOutcome outcome;
    // 0 means the case makes no claim about the code, and the check is skipped.
    int code = 0;
    qint16 stopCount = 0; // Loaded only
    // Loaded only: row -> expected name ("" = empty row).
    std::vector<std::pair<int, QString>> rows = {};
};

// Hands the folder back so that a setup can write its file and name the folder in one expression.
QString put(const QString& dir, const QString& file, const QByteArray& bytes)
{
    EXPECT_TRUE(writeFile(dir + u'/' + file, bytes));
    return dir;
}

} // namespace

TEST(FareFileLoad, OutcomesAndState)
{
    // The section must be below the announced count: with 5 records section 4 loads and 5 is
    // refused, and a negative count refuses section 1 too. Damage behind a valid count does not
    // refuse the load but leaves empty rows. In the cut-off case 730 bytes remain; a record with a
    // one-digit stop number takes 2 + 7 + 2 + 300 = 311, so the cut falls 106 bytes into the third
    // record, among its fares, and that whole record is dropped.
    const LoadCase cases[] = {
        {"three records",
         [](const QString& d) { return put(d, "12.hy3", fareFile(3)); },
         "12",
         1,
         LoadOutcome::Loaded,
         0,
         3,
         {{1, stopName(1)}, {3, stopName(3)}, {4, ""}, {40, ""}}},
        {"missing file", [](const QString& d) { return d; }, "12", 1, LoadOutcome::FileMissing},
        {"count 0", [](const QString& d) { return put(d, "12.hy3", fareFile(0)); }, "12", 1,
         LoadOutcome::ZeroCount},
        {"empty file reads as count 0", [](const QString& d) { return put(d, "12.hy3", {}); }, "12", 1,
         LoadOutcome::ZeroCount},
        {"count 1 refuses section 1", [](const QString& d) { return put(d, "12.hy3", fareFile(1)); }, "12", 1,
         LoadOutcome::SectionBeyondData},
        {"count 5 section 4",
         [](const QString& d) { return put(d, "12.hy3", fareFile(5)); },
         "12",
         4,
         LoadOutcome::Loaded,
         0,
         5,
         {{4, stopName(4)}, {5, stopName(5)}}},
        {"count 5 section 5", [](const QString& d) { return put(d, "12.hy3", fareFile(5)); }, "12", 5,
         LoadOutcome::SectionBeyondData},
        {"negative count", [](const QString& d) { return put(d, "12.hy3", fareFile(-3, 0)); }, "12", 1,
         LoadOutcome::SectionBeyondData},
        {"count beyond the bytes: missing records are empty rows",
         [](const QString& d) { return put(d, "12.hy3", fareFile(6, 2)); },
         "12",
         1,
         LoadOutcome::Loaded,
         0,
         6,
         {{2, stopName(2)}, {3, ""}, {6, ""}}},
        {"record cut off inside its fares",
         [](const QString& d) { return put(d, "12.hy3", fareFile(3, 3).left(2 + 2 * 314 + 100)); },
         "12",
         1,
         LoadOutcome::Loaded,
         0,
         3,
         {{2, stopName(2)}, {3, ""}}},
        {"name length past the end",
         [](const QString& d) { return put(d, "12.hy3", le16(2) + record(1) + le16(60000) + "abc"); },
         "12",
         1,
         LoadOutcome::Loaded,
         0,
         2,
         {{1, stopName(1)}, {2, ""}}},
        {"302 records", [](const QString& d) { return put(d, "12.hy3", fareFile(302)); }, "12", 1,
         LoadOutcome::OtherFailure},
        {"directory named 12.hy3",
         [](const QString& d) {
             // The name exists but is no regular file, so the outcome must be an access error and
             // not a missing file.
             QDir(d).mkdir("12.hy3");
             return d;
         },
         "12", 1, LoadOutcome::OtherFailure, kPathFileAccessError},
        {"folder does not exist", [](const QString& d) { return d + "/nowhere"; }, "12", 1,
         LoadOutcome::OtherFailure, kPathNotFound},
        {"folder is a file", [](const QString& d) { return put(d, "plain", "x") + "/plain"; }, "12", 1,
         LoadOutcome::OtherFailure, kPathNotFound},
        {"a named pipe neither hangs nor loads",
         [](const QString& d) {
             // Opening a pipe for reading normally waits for a writer, and none ever comes here,
             // so a loader that simply opened the path would block the whole test run.
             EXPECT_EQ(::mkfifo(QFile::encodeName(d + "/12.hy3").constData(), 0600), 0);
             return d;
         },
         "12", 1, LoadOutcome::OtherFailure, kPathFileAccessError},
        {"route 00012 names 12.hy3",
         [](const QString& d) { return put(d, "12.hy3", fareFile(3)); },
         "00012",
         1,
         LoadOutcome::Loaded,
         0,
         3,
         {{1, stopName(1)}}},
        {"route 99999",
         [](const QString& d) { return put(d, "99999.hy3", fareFile(2)); },
         "99999",
         1,
         LoadOutcome::Loaded,
         0,
         2,
         {{2, stopName(2)}}},
        {"folder with a trailing separator",
         [](const QString& d) { return put(d, "7.hy3", fareFile(2)) + "/"; },
         "7",
         1,
         LoadOutcome::Loaded,
         0,
         2,
         {{1, stopName(1)}}},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        // Not always the temporary folder itself: some cases return a path below it that does not
        // exist, or one with a trailing separator.
        const QString folder = c.setup(dir.path());
        FareTable table;
        ConsoleState state;
        // Filled before each load, so a success has old rows to clear and a refusal has something
        // to preserve.
        fillPrevious(table, state);
        const LoadResult r = LoadFareFile(table, state, folder, routeDecimalText(c.route), c.section);
        EXPECT_EQ(r.outcome, c.outcome);
        if (c.code != 0) {
            EXPECT_EQ(r.code, c.code);
        }
        if (c.outcome == LoadOutcome::Loaded) {
            EXPECT_EQ(state.StopCount, c.stopCount);
            // Sections count from 1 and CurrentStop from 0, so loading at section 4 puts the
            // console on stop index 3.
            EXPECT_EQ(state.CurrentStop, c.section - 1);
            for (const auto& [row, name] : c.rows) {
                EXPECT_EQ(table.row(row).StopName, name) << "row " << row;
                // An empty row must also have lost its old ticket number and fare; clearing the
                // name alone would leave the previous route's 999 behind.
                if (name.isEmpty()) {
                    EXPECT_EQ(table.row(row).TicketNo, 0) << "row " << row;
                    EXPECT_EQ(table.row(row).Fares[1], 0) << "row " << row;
                } else {
                    EXPECT_EQ(table.row(row).TicketNo, row);
                    // Table fares are numbered from 1, so row 3 runs from 301 in Fares[1] to 450
                    // in Fares[150]. Checking both ends catches a shift by one.
                    EXPECT_EQ(table.row(row).Fares[1], 100 * row + 1);
                    EXPECT_EQ(table.row(row).Fares[150], 100 * row + 150);
                }
            }
        } else {
            EXPECT_EQ(state.StopCount, 40);
            EXPECT_EQ(state.CurrentStop, 7);
            EXPECT_TRUE(tableIsPrevious(table));
            EXPECT_FALSE(loadOutcomeMessage(r).isEmpty());
        }
    }
}

TEST(FareFileLoad, MissingFileIsNotCreated)
{
    QTemporaryDir dir;
    FareTable table;
    ConsoleState state;
    EXPECT_EQ(LoadFareFile(table, state, dir.path(), "12", 1).outcome, LoadOutcome::FileMissing);
    EXPECT_FALSE(QFileInfo::exists(dir.path() + "/12.hy3"));
    // Listing the folder also catches a file created under some other name, which the check for
    // 12.hy3 would miss.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

TEST(FareFileLoad, UnreadableFileIsAccessFailure)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/12.hy3";
    ASSERT_TRUE(writeFile(path, fareFile(3)));
    // Mode 0 takes read permission away even from the owner, so the file is found but cannot be
    // opened.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0), 0);
    // Folds all conditions into one bool with its own table and state, so that the helper can run
    // the whole check as a single call. The fresh state must still have no stops afterwards.
    const auto load = [&] {
        FareTable table;
        ConsoleState state;
        const LoadResult r = LoadFareFile(table, state, dir.path(), "12", 1);
        return r.outcome == LoadOutcome::OtherFailure && r.code == kPathFileAccessError &&
               loadOutcomeMessage(r) == failureDescription(kPathFileAccessError) && state.StopCount == 0;
    };
    // Root ignores permission bits and would read the file despite mode 0, so the check has to run
    // without root rights.
    velodna::testing::expectWithoutRoot(dir.path(), load);
}

TEST(FareFileLoad, EmptyFolderTextIsTheCurrentDirectory)
{
    QTemporaryDir dir;
    // Empty route text is read as 0, hence the name 0.hy3; with an empty folder text that name is
    // resolved against the current directory.
    ASSERT_TRUE(writeFile(dir.path() + "/0.hy3", fareFile(2)));
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    FareTable table;
    ConsoleState state;
    const LoadResult r = LoadFareFile(table, state, QString(), routeDecimalText(QString()), 1);
    // The current directory belongs to the whole process, so it is restored before any check and
    // before the temporary folder is deleted; later tests would otherwise run from a folder that
    // is gone.
    QDir::setCurrent(before);
    EXPECT_EQ(r.outcome, LoadOutcome::Loaded);
    EXPECT_EQ(table.row(1).StopName, stopName(1));
}

TEST(FareFileLoad, ShorterRouteOverLongerLeavesLaterRowsEmpty)
{
    QTemporaryDir dir;
    ASSERT_TRUE(writeFile(dir.path() + "/40.hy3", fareFile(40)));
    ASSERT_TRUE(writeFile(dir.path() + "/10.hy3", fareFile(10)));
    // One table and one state take both loads; a fresh table for the second would hide rows left
    // over from the first.
    FareTable table;
    ConsoleState state;
    ASSERT_EQ(LoadFareFile(table, state, dir.path(), "40", 1).outcome, LoadOutcome::Loaded);
    ASSERT_EQ(table.row(40).StopName, stopName(40));
    ASSERT_EQ(LoadFareFile(table, state, dir.path(), "10", 3).outcome, LoadOutcome::Loaded);
    EXPECT_EQ(state.StopCount, 10);
    EXPECT_EQ(state.CurrentStop, 2);
    EXPECT_EQ(table.row(10).StopName, stopName(10));
    // Rows 11 to 40 were filled by the longer route and lie beyond the 10 new records, so only
    // clearing the table can empty them.
    for (int r = 11; r <= 40; ++r) {
        EXPECT_TRUE(table.row(r).StopName.isEmpty()) << r;
        EXPECT_EQ(table.row(r).TicketNo, 0) << r;
        EXPECT_EQ(table.row(r).Fares[1], 0) << r;
    }
}

TEST(FareFileParse, TooManyRecordsIsRefusedWithAMessage)
{
    // The file announces 302 records but holds 3, so the refusal must come from the count in the
    // header and not from the records read.
    const ParsedFareFile p = parseFareFile(fareFile(302, 3), 1);
    EXPECT_EQ(p.outcome, LoadOutcome::OtherFailure);
    EXPECT_TRUE(p.description.contains(QStringLiteral("301")));
    // 301 is the largest count that loads, matching the number of rows in the table.
    EXPECT_EQ(parseFareFile(fareFile(301), 1).outcome, LoadOutcome::Loaded);
}

TEST(FareFileParse, HugeCountOnATinyFileReservesNothingLarge)
{
    // 32767 announced, two bytes of data: the reader must not trust the count.
    const ParsedFareFile p = parseFareFile(le16(32767) + "xx", 1);
    // 32767 is above the limit of 301, so the parser gives up before it builds a single record.
    EXPECT_EQ(p.outcome, LoadOutcome::OtherFailure);
    EXPECT_TRUE(p.records.empty());
}

TEST(FareFileDecode, BytesOfOneRecord)
{
    // count 1; name "駅" (CP932 89 77, length 2 bytes); ticket 7; Fares[1] 180,
    // Fares[150] -1, the rest 0.
    QByteArray bytes = QByteArray::fromHex("0100"
                                           "0200"
                                           "8977"
                                           "0700"
                                           "b400");
    bytes += QByteArray(2 * 148, '\0');
    bytes += QByteArray::fromHex("ffff");
    const DecodedFareFile d = decodeFareFile(bytes);
    ASSERT_FALSE(d.hasErrors());
    ASSERT_EQ(d.records.size(), 1u);
    EXPECT_EQ(d.records[0].name, QStringLiteral("駅"));
    EXPECT_EQ(d.records[0].ticketNo, 7);
    // A decoded record counts its fares from 0 and the table from 1, so Fares[1] is fares[0] here
    // and Fares[150] is fares[149].
    EXPECT_EQ(d.records[0].fares[0], 180);
    EXPECT_EQ(d.records[0].fares[1], 0);
    EXPECT_EQ(d.records[0].fares[149], -1);
}

TEST(FareFileDecode, FindingsNameTheRecord)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        // Whether the finding counts as an error. Bytes after the last record and names that are
        // not CP932 are reported, but the file stays usable.
        bool error;
        // The record number counted from 1, or 0 when the finding concerns the file as a whole.
        int record;
        // Part of the expected message; null means that no finding at all may appear, and record
        // is then ignored.
        const char* text;
    };
    // The cut case keeps 2 + 314 + 20 = 336 bytes; the first record ends at byte 313, so 23 bytes
    // of the second remain, 11 of them before its fares. The CP932 case takes a record with an
    // empty name, sets its length to 2 and inserts 81 20, where 20 cannot be the second byte of a
    // character.
    const Case cases[] = {
        {"one byte", "\x01", true, 0, "too short"},
        {"name length past the end", le16(3) + record(1) + record(2) + le16(500) + "ab", true, 3,
         "name length 500"},
        {"cut inside the fares", fareFile(2).left(2 + 314 + 20), true, 2, "cut off"},
        {"no name length left", fareFile(3, 1) + "\x05", true, 2, "before its name length"},
        {"negative count", le16(-1), true, 0, "negative"},
        {"bytes after the last record", fareFile(1) + "zz", false, 0, "after the last record"},
        {"name not CP932", le16(1) + record(1, {}).replace(0, 2, le16(2)).insert(2, "\x81\x20"), false, 1,
         "CP932"},
        {"empty name", le16(1) + record(1, {}), false, -1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DecodedFareFile d = decodeFareFile(c.bytes);
        EXPECT_EQ(d.hasErrors(), c.error);
        if (!c.text) {
            EXPECT_TRUE(d.issues.empty());
            // Nothing to look up in a clean file, and the search below needs a text.
            continue;
        }
        const auto hit = std::find_if(d.issues.begin(), d.issues.end(), [&](const FareFileIssue& i) {
            return i.message.contains(QLatin1String(c.text));
        });
        ASSERT_NE(hit, d.issues.end());
        EXPECT_EQ(hit->record, c.record);
    }
}

TEST(FareFilePath, RouteTextFolderAndName)
{
    // Leading digits are read as a number and the rest is ignored, so leading zeros vanish and
    // text without a leading digit becomes 0.
    const std::pair<QString, QString> routes[] = {
        {"", "0"},    {"00012", "12"}, {"99999", "99999"}, {"abc", "0"},
        {"007", "7"}, {"000", "0"},    {"12abc", "12"},
    };
    for (const auto& [in, out] : routes)
        EXPECT_EQ(routeDecimalText(in), out) << in.toStdString();

    // A separator is added only where none stands at the end, and a backslash counts as one. Empty
    // text stays empty, since a slash there would turn the current directory into the root.
    const std::pair<QString, QString> folders[] = {
        {"", ""},
        {"/data", "/data/"},
        {"/data/", "/data/"},
        {"fares\\", "fares\\"},
    };
    for (const auto& [in, out] : folders)
        EXPECT_EQ(folderWithSeparator(in), out) << in.toStdString();

    EXPECT_EQ(fareFilePath("/d", "12"), "/d/12.hy3");
    EXPECT_EQ(fareFilePath("", "0"), "0.hy3");
    // Only digits ever reach the file name.
    EXPECT_EQ(fareFilePath("/d", "../etc"), "/d/0.hy3");
}

// Builds a result by hand, so the messages can be checked without provoking each failure on disk.
LoadResult result(LoadOutcome o, int code = 0, const QString& description = {})
{
    LoadResult r;
    r.outcome = o;
    r.code = code;
    r.description = description;
    return r;
}

TEST(FareFileMessages, OneTextPerOutcome)
{
    EXPECT_EQ(loadOutcomeMessage(result(LoadOutcome::FileMissing)),
              QStringLiteral("指定した系統のデータがありません..."));
    EXPECT_EQ(loadOutcomeMessage(result(LoadOutcome::ZeroCount)),
              QStringLiteral("指定した系統はデータの数が0(未登録)の可能性があります..."));
    EXPECT_EQ(
        loadOutcomeMessage(result(LoadOutcome::SectionBeyondData)),
        QStringLiteral("指定した区間はデータの数よりも多いです...\r\n  解決法：正しい区間を入力して下さい."));
    // This outcome has no fixed text of its own: the message describes the particular failure,
    // here a path that was not found.
    EXPECT_EQ(loadOutcomeMessage(
                  result(LoadOutcome::OtherFailure, kPathNotFound, failureDescription(kPathNotFound))),
              QStringLiteral("パスが見つかりません。"));
    EXPECT_TRUE(loadOutcomeMessage(result(LoadOutcome::Loaded)).isEmpty());
}
