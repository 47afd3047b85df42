// hy3tool: fare files to and from CSV, and a checker for fare files.
//
//   hy3tool csv2hy3 in.csv out.hy3
//   hy3tool hy3tocsv in.hy3 out.csv
//   hy3tool check file.hy3
//   hy3tool gtfs-list FEED
//   hy3tool gtfs-import FEED (--route ID [--direction D] | --trip ID) --number N
//                        [--out DIR] [--flat-fare YEN] [--cut]
//
// Exit codes: 0 done (check: no findings), 1 the input has errors and nothing
// was written, 2 usage, 3 a file could not be read or written, 4 check found
// warnings only.
#include "ToolText.h"
#include "common/AtomicFile.h"
#include "console/FareCsv.h"
#include "console/FareFile.h"
#include "gtfs/FeedFiles.h"
#include "gtfs/GtfsFeed.h"
#include "gtfs/GtfsImport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cstdio>

using namespace velodna;

namespace {

// Callers see these numbers as the exit status, and helpText() spells them out, so a change here
// has to be made there too.
enum Exit { kOk = 0, kInputErrors = 1, kUsage = 2, kIoError = 3, kWarningsOnly = 4 };

// Far above any real fare file or its CSV (301 stops with the longest names),
// so a wrong argument cannot make the tool swallow a disk image.
constexpr qint64 kMaxInputBytes = 64 * 1024 * 1024;

// Holds no data; it gives the free functions here a tr() with "hy3tool" as the translation
// context.
struct Text {
    Q_DECLARE_TR_FUNCTIONS(hy3tool)
};

// Converts to the locale's encoding and adds the line end, so messages are passed without one.
void say(FILE* f, const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), f);
    std::fputc('\n', f);
}

// Prints the fault itself, so callers only have to return their exit code. The caller's bytes are
// replaced on success alone and stay as they were after a failure.
bool readInput(const QString& path, QByteArray& bytes)
{
    auto read = readRegularFile(path, kMaxInputBytes);
    if (const auto* e = std::get_if<FileError>(&read)) {
        say(stderr, e->text(Text::tr("cannot read")));
        return false;
    }
    const FileContents& contents = std::get<FileContents>(read);
    // Being too large is not among the read errors handled above, so it is tested here, before the
    // bytes are passed on. A file of exactly the limit is still accepted.
    if (contents.size > kMaxInputBytes) {
        say(stderr, Text::tr("%1: %2 bytes is far too large for fare data").arg(path).arg(contents.size));
        return false;
    }
    bytes = contents.bytes;
    return true;
}

// Refuses an output path that is a pipe, a device or a folder before any
// input is read, so a wrong argument is reported at once.
bool outputAllowed(const QString& path)
{
    if (const std::optional<FileError> e = refuseNonRegular(path, PathUse::Write)) {
        say(stderr, e->text(Text::tr("cannot write")));
        return false;
    }
    return true;
}

// Temporary file in the target folder, synced and renamed over the target
// only when everything was written: a failed run (a full disk) leaves any
// earlier output intact and says why.
bool writeOutput(const QString& path, const QByteArray& bytes)
{
    if (const std::optional<FileError> e = writeFileAtomically(path, bytes)) {
        say(stderr, e->text(Text::tr("cannot write")));
        return false;
    }
    return true;
}

void printFareIssues(const QString& path, const std::vector<FareFileIssue>& issues)
{
    for (const FareFileIssue& i : issues) {
        // Whatever is not an error is printed as a warning. Both words stay untranslated, unlike
        // most of the tool's messages, so the prefix is the same in every language.
        const QString kind =
            i.severity == FareFileIssue::Error ? QStringLiteral("error") : QStringLiteral("warning");
        // Record numbers are part of the message itself.
        say(stderr, QStringLiteral("%1: offset %2: %3: %4").arg(path).arg(i.offset).arg(kind, i.message));
    }
}

void printCsvIssues(const QString& path, const std::vector<FareCsvIssue>& issues)
{
    for (const FareCsvIssue& i : issues) {
        const QString kind =
            i.severity == FareCsvIssue::Error ? QStringLiteral("error") : QStringLiteral("warning");
        // A line number of 0 or less marks a finding that belongs to no single line and is printed
        // without one: "in.csv:12: warning: ..." against "in.csv: warning: ...".
        if (i.line > 0)
            say(stderr, QStringLiteral("%1:%2: %3: %4").arg(path).arg(i.line).arg(kind, i.message));
        else
            say(stderr, QStringLiteral("%1: %2: %3").arg(path, kind, i.message));
    }
}

// Parses and encodes wholly in memory and writes last, so each way to fail before that leaves an
// existing output untouched.
int csvToHy3(const QString& in, const QString& out)
{
    QByteArray bytes;
    // The order matters: with a bad output path the input is never opened.
    if (!outputAllowed(out) || !readInput(in, bytes))
        return kIoError;
    const FareCsvParse parsed = parseFareCsv(bytes);
    // Printed before the decision, so warnings show up in a successful run too; only errors stop
    // the conversion.
    printCsvIssues(in, parsed.issues);
    if (parsed.hasErrors()) {
        say(stderr, Text::tr("%1: not written").arg(out));
        return kInputErrors;
    }
    const FareFileEncode enc = encodeFareFile(parsed.records);
    // Records that parsed without errors can still be refused by the encoder, so this needs its
    // own test before anything is written.
    if (!enc.error.isEmpty()) {
        say(stderr, QStringLiteral("%1: %2").arg(in, enc.error));
        return kInputErrors;
    }
    if (!writeOutput(out, enc.bytes))
        return kIoError;
    say(stdout,
        Text::tr("%1: %2 stop(s), %3 bytes").arg(out).arg(parsed.records.size()).arg(enc.bytes.size()));
    return kOk;
}

// The way back, with the same order of steps: check the output path, read, decode, report, and
// write only if the decoder found no errors.
int hy3ToCsv(const QString& in, const QString& out)
{
    QByteArray bytes;
    if (!outputAllowed(out) || !readInput(in, bytes))
        return kIoError;
    const DecodedFareFile decoded = decodeFareFile(bytes);
    // These are the decoder's own issues; checkFareFile() is run by the check command alone.
    printFareIssues(in, decoded.issues);
    if (decoded.hasErrors()) {
        say(stderr, Text::tr("%1: not written").arg(out));
        return kInputErrors;
    }
    if (!writeOutput(out, writeFareCsv(decoded.records)))
        return kIoError;
    say(stdout, Text::tr("%1: %2 stop(s)").arg(out).arg(decoded.records.size()));
    return kOk;
}

// Reads and reports only. Findings go to stderr and the one-line summary to stdout, so the two can
// be redirected apart.
int check(const QString& path)
{
    QByteArray bytes;
    if (!readInput(path, bytes))
        return kIoError;
    const DecodedFareFile decoded = decodeFareFile(bytes);
    const std::vector<FareFileIssue> issues = checkFareFile(decoded);
    printFareIssues(path, issues);
    // The count stored in the file and the number of complete records are printed side by side
    // because they can differ. A file without a count shows "missing". The line is printed even
    // when errors were found.
    say(stdout, Text::tr("%1: %2 bytes, count %3, %4 complete record(s)")
                    .arg(path)
                    .arg(bytes.size())
                    .arg(decoded.hasCount ? QString::number(decoded.count) : Text::tr("missing"))
                    .arg(decoded.records.size()));
    // Errors are decided by the decoder, and any other finding gives the warnings code, so what
    // checkFareFile() adds to the list cannot by itself give exit code 1.
    if (decoded.hasErrors())
        return kInputErrors;
    return issues.empty() ? kOk : kWarningsOnly;
}

// Printed on stderr after wrong arguments and on stdout as the head of --help. It ends without a
// line break, which the callers add.
QString usageText()
{
    return Text::tr("Usage: hy3tool csv2hy3 IN.csv OUT.hy3\n"
                    "  or:  hy3tool hy3tocsv IN.hy3 OUT.csv\n"
                    "  or:  hy3tool check FILE.hy3\n"
                    "  or:  hy3tool gtfs-list FEED\n"
                    "  or:  hy3tool gtfs-import FEED (--route ID [--direction D] | --trip ID) --number N\n"
                    "                           [--out DIR] [--flat-fare YEN] [--cut]\n"
                    "  or:  hy3tool --help | --version");
}

// The limits and exit codes in this text are plain words, not taken from the constants and checks
// in the code, so they must be changed together with them.
QString helpText()
{
    return Text::tr("Converts, checks and imports the fare files of the simulator.\n"
                    "\n"
                    "Commands:\n"
                    "  csv2hy3, hy3tocsv  convert a fare file to and from a CSV a spreadsheet can edit\n"
                    "  check              report what is wrong with a fare file, and what the program\n"
                    "                     makes of it\n"
                    "  gtfs-list FEED     list a transit feed's routes (GTFS, GTFS-JP), a .zip or a\n"
                    "                     folder: each route's id and names, its directions, trips\n"
                    "                     and stop counts\n"
                    "  gtfs-import FEED   write one trip of the feed as route N: DIR/N.hy3 (fare file),\n"
                    "                     DIR/Ntp.csv (announcements), the stops' kana readings into\n"
                    "                     DIR/readings.txt (other lines of that file are kept), and\n"
                    "                     the trip's times into DIR/Ntt.csv, by which velodnactl\n"
                    "                     can run the route\n"
                    "\n"
                    "Options of gtfs-import:\n"
                    "  --route ID         the route_id to import; its longest trip in the direction\n"
                    "                     is used\n"
                    "  --direction D      the direction_id (may be left out when the route runs one\n"
                    "                     way only)\n"
                    "  --trip ID          one trip_id instead of --route\n"
                    "  --number N         the route number to write under (0..99999)\n"
                    "  --out DIR          the folder to write to (default: the current folder)\n"
                    "  --flat-fare YEN    one fare for every ride, instead of the feed's fares\n"
                    "  --cut              keep the first 70 stops of a longer trip instead of refusing\n"
                    "                     it\n"
                    "\n"
                    "Options:\n"
                    "  -h, --help         show this help and exit\n"
                    "      --version      show the version and exit\n"
                    "\n"
                    "Exit status: 0 done (check: no findings), 1 the input has errors and nothing\n"
                    "was written, 2 wrong arguments, 3 a file could not be read or written,\n"
                    "4 check found warnings only.\n"
                    "\n"
                    "docs/fare-files.md describes the files and how a feed maps onto them.");
}

// Returns the code as well, so a caller can print its own reason first and then end with "return
// usage()".
int usage()
{
    say(stderr, usageText());
    return kUsage;
}

// Opens and reads a feed; prints the fault and returns false when it cannot.
bool loadFeed(const QString& path, GtfsLoad& load)
{
    // Opening and loading fail separately, each with its own message. After false the contents of
    // load must not be used; the notes of a feed that did load are printed but stop nothing.
    FeedOpen opened = openFeed(path);
    if (!opened.files) {
        say(stderr, QStringLiteral("%1: error: %2").arg(path, opened.error));
        return false;
    }
    load = loadGtfsFeed(*opened.files);
    if (load.error) {
        say(stderr, QStringLiteral("%1: error: %2").arg(path, load.error->formatted()));
        return false;
    }
    for (const QString& n : load.feed.notes)
        say(stderr, QStringLiteral("%1: note: %2").arg(path, n));
    return true;
}

// A trip holds indexes into the feed's stop table, so the feed must be the one the trip came from,
// and k must be below the trip's number of stops.
QString stopName(const GtfsFeed& feed, const GtfsTrip& t, size_t k)
{
    return feed.stops[size_t(t.stops[k])].name;
}

int gtfsList(const QString& path)
{
    GtfsLoad load;
    if (!loadFeed(path, load))
        return kInputErrors;
    const GtfsFeed& feed = load.feed;
    for (const GtfsRouteSummary& r : summariseRoutes(feed)) {
        // Either name may be empty, and the space is added only between two that are there: "12"
        // and "Harbour" give "12 Harbour", a long name alone gets no leading space.
        QString names = r.route->shortName;
        if (!r.route->longName.isEmpty())
            names += (names.isEmpty() ? QString() : QStringLiteral(" ")) + r.route->longName;
        say(stdout, Text::tr("route %1  %2").arg(r.route->id, names));
        if (r.directions.empty())
            say(stdout, Text::tr("  no trips"));
        for (const GtfsDirectionSummary& d : r.directions) {
            // One number when all trips of the direction have as many stops, otherwise a range
            // such as "15-18".
            const QString stops = d.minStops == d.maxStops
                                      ? QString::number(d.maxStops)
                                      : QStringLiteral("%1-%2").arg(d.minStops).arg(d.maxStops);
            QString line = Text::tr("  direction %1: %2 trip(s), %3 stops")
                               .arg(d.direction.isEmpty() ? Text::tr("(none)") : d.direction)
                               .arg(d.tripCount)
                               .arg(stops);
            // Besides a missing trip this keeps out one without stops, for which size() - 1 would
            // wrap round to a huge index.
            if (d.longest && !d.longest->stops.empty())
                line += Text::tr(", %1 → %2 (longest: trip %3)")
                            .arg(stopName(feed, *d.longest, 0),
                                 stopName(feed, *d.longest, d.longest->stops.size() - 1), d.longest->id);
            say(stdout, line);
        }
    }
    return kOk;
}

// Goes from cheap checks to costly ones: options, output paths, feed, conversion, and writing
// last. Wrong arguments return kUsage, faults in the feed or its data kInputErrors, and trouble
// with the output folder or its files kIoError.
int gtfsImport(const QStringList& args)
{
    QString feedPath, number, outDir = QStringLiteral(".");
    GtfsImportRequest req;
    // Starts at 2, after the program's name and the command.
    for (int i = 2; i < args.size(); ++i) {
        const QString& a = args[i];
        // An option that stands last has no value, so its branch is skipped and it ends up in the
        // error at the bottom. Otherwise the next argument is taken as the value whatever it looks
        // like, even if it starts with "--".
        const bool hasValue = i + 1 < args.size();
        if (a == u"--cut")
            req.cut = true;
        else if (a == u"--route" && hasValue)
            req.routeId = args[++i];
        else if (a == u"--direction" && hasValue)
            req.direction = args[++i];
        else if (a == u"--trip" && hasValue)
            req.tripId = args[++i];
        else if (a == u"--number" && hasValue)
            number = args[++i];
        else if (a == u"--out" && hasValue)
            outDir = args[++i];
        else if (a == u"--flat-fare" && hasValue) {
            bool ok = false;
            // The index has moved on to the value, so args[i] in the message below is the number
            // as typed, not the option. A failed conversion returns 0, which would pass as a fare
            // if ok were not tested.
            const int yen = args[++i].toInt(&ok);
            if (!ok || yen < 0 || yen > 32767) {
                say(stderr, Text::tr("--flat-fare %1: a whole number of yen, 0..32767").arg(args[i]));
                return kUsage;
            }
            req.flatFare = yen;
        } else if (!a.startsWith(u"--") && feedPath.isEmpty())
            feedPath = a;
        else {
            // A second plain argument lands here too, because the feed's path is already filled.
            say(stderr, Text::tr("gtfs-import: unknown or incomplete option \"%1\"").arg(a));
            return usage();
        }
    }
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,5}$"));
    // Comparing the two isEmpty() results refuses both ids missing as well as both given. A
    // --number that was left out is still an empty string and fails the digit pattern, so it needs
    // no test of its own.
    if (feedPath.isEmpty() || req.routeId.isEmpty() == req.tripId.isEmpty() ||
        !digits.match(number).hasMatch()) {
        say(stderr,
            Text::tr("gtfs-import: give the feed, --route or --trip (one of them), and --number 0..99999"));
        return usage();
    }
    // A trip id already settles the direction, so giving both is refused rather than ignoring one.
    if (req.direction && !req.tripId.isEmpty()) {
        say(stderr, Text::tr("gtfs-import: --direction goes with --route, not with --trip"));
        return usage();
    }
    // The folder has to exist already; it is not created.
    if (!QFileInfo(outDir).isDir()) {
        say(stderr, Text::tr("%1: not a folder").arg(outDir));
        return kIoError;
    }
    // All the names are built from this text, not from the number as typed. For route 12 they are
    // 12.hy3, 12tp.csv and 12tt.csv; readings.txt is shared by all routes in the folder.
    const QString route = routeDecimalText(number);
    const QDir dir(outDir);
    const QString farePath = dir.filePath(route + QStringLiteral(".hy3"));
    const QString tapePath = dir.filePath(route + QStringLiteral("tp.csv"));
    const QString readingsPath = dir.filePath(QStringLiteral("readings.txt"));
    const QString timetablePath = dir.filePath(timetableFileName(route));
    // All four are checked before the feed is loaded, even though the readings and the timetable
    // may turn out to be empty and not be written.
    for (const QString& out : {farePath, tapePath, readingsPath, timetablePath})
        if (!outputAllowed(out))
            return kIoError;

    GtfsLoad load;
    if (!loadFeed(feedPath, load))
        return kInputErrors;
    const GtfsImport imported = importGtfsTrip(load.feed, req);
    // Notes come before the error test, so they are shown for a failed import as well and can help
    // to explain it.
    for (const QString& n : imported.notes)
        say(stderr, QStringLiteral("%1: note: %2").arg(feedPath, n));
    if (imported.error) {
        say(stderr, QStringLiteral("%1: error: %2").arg(feedPath, imported.error->formatted()));
        say(stderr, Text::tr("nothing written"));
        return kInputErrors;
    }
    const FareFileEncode enc = encodeFareFile(imported.records);
    if (!enc.error.isEmpty()) {
        say(stderr, QStringLiteral("%1: error: %2").arg(feedPath, enc.error));
        say(stderr, Text::tr("nothing written"));
        return kInputErrors;
    }

    // Everything is made before the first file is written.
    QByteArray readings;
    if (!imported.readings.empty()) {
        QByteArray existing;
        // A missing file is fine: the merge then starts from empty bytes. One that exists but
        // cannot be read stops the import, since merging from nothing would lose its other lines.
        if (QFileInfo::exists(readingsPath) && !readInput(readingsPath, existing))
            return kIoError;
        // The last argument labels the lines with both numbers, the one written under and the
        // feed's own route id, for example "route 12 (R5)".
        const std::optional<QByteArray> merged = mergeReadings(
            existing, imported.readings, QStringLiteral("route %1 (%2)").arg(route, imported.trip->routeId));
        // No result means the existing file cannot be merged into. The fare file has not been
        // written yet at this point, so "nothing written" holds.
        if (!merged) {
            say(stderr, Text::tr("%1: not UTF-8 text; left as it is").arg(readingsPath));
            say(stderr, Text::tr("nothing written"));
            return kInputErrors;
        }
        readings = *merged;
    }
    // Each file is replaced as a whole, but the set is not: if the announcements fail, the new
    // fare file stays. The later files are then not attempted.
    if (!writeOutput(farePath, enc.bytes) || !writeOutput(tapePath, writeTapeFile(imported.tape)))
        return kIoError;
    // The test for empty readings is needed again here: without it the unfilled buffer would be
    // written over the lines of other routes.
    if (!imported.readings.empty() && !writeOutput(readingsPath, readings))
        return kIoError;
    // A timetable left from an earlier import under this number belongs to
    // another trip.
    if (imported.timetable.empty() && QFileInfo::exists(timetablePath) && !QFile::remove(timetablePath)) {
        // Reached only if an old file exists and cannot be removed. Keeping it would pair the new
        // fares with the times of another trip, so the run ends as a failure.
        say(stderr, Text::tr("%1: cannot remove the timetable of an earlier import").arg(timetablePath));
        return kIoError;
    }
    if (!imported.timetable.empty() && !writeOutput(timetablePath, writeTimetableFile(imported.timetable)))
        return kIoError;

    // Valid only after the error test above, as are the first and last record used for the two
    // stop names.
    const GtfsTrip& t = *imported.trip;
    // The first arg() call fills %1 to %4 in one pass, so a percent sign in an id is not taken for
    // a placeholder there. A trip without a direction leaves %4 empty: "(route R5)" instead of
    // "(route R5, direction 0)".
    say(stdout, Text::tr("route %1 from trip %2 (route %3%4): %5 stops, %6 → %7")
                    .arg(route, t.id, t.routeId,
                         t.direction.isEmpty() ? QString() : Text::tr(", direction %1").arg(t.direction))
                    .arg(imported.records.size())
                    .arg(imported.records.front().name, imported.records.back().name));
    say(stdout, Text::tr("%1: %2 bytes").arg(farePath).arg(enc.bytes.size()));
    say(stdout, Text::tr("%1: %2 announcement(s)").arg(tapePath).arg(imported.tape.size()));
    // Files that were not written get no line, so the output names just the files this run made.
    if (!imported.readings.empty())
        say(stdout, Text::tr("%1: %2 reading(s)").arg(readingsPath).arg(imported.readings.size()));
    if (!imported.timetable.empty())
        say(stdout,
            Text::tr("%1: the times of %2 stop(s)").arg(timetablePath).arg(imported.timetable.size()));
    return kOk;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Has to come before the first translated message, and needs the application object made
    // above.
    installCommandLineTranslation(app);
    // The program's name is counted, so a command with two paths has a size of 4. The list is
    // taken from Qt rather than argv, already decoded to QString.
    const QStringList args = app.arguments();
    // The sizes must match exactly: a missing or extra argument fits no branch and falls through
    // to usage() at the end, with exit code 2.
    if (args.size() == 4 && args[1] == u"csv2hy3")
        return csvToHy3(args[2], args[3]);
    if (args.size() == 4 && args[1] == u"hy3tocsv")
        return hy3ToCsv(args[2], args[3]);
    if (args.size() == 3 && args[1] == u"check")
        return check(args[2]);
    if (args.size() == 3 && args[1] == u"gtfs-list")
        return gtfsList(args[2]);
    // The number of arguments varies here, so only the command is matched and gtfsImport() judges
    // the rest itself, including an empty list.
    if (args.size() >= 2 && args[1] == u"gtfs-import")
        return gtfsImport(args);
    if (args.size() == 2 && (args[1] == u"--help" || args[1] == u"-h")) {
        // Help that was asked for goes to stdout and counts as success; the same usage lines after
        // a mistake go to stderr.
        say(stdout, usageText() + QStringLiteral("\n") + helpText());
        return kOk;
    }
    if (args.size() == 2 && args[1] == u"--version") {
        say(stdout, toolVersionText("hy3tool"));
        return kOk;
    }
    return usage();
}
