/*
 * Turns one trip of a loaded feed into fare records, tape entries, kana readings and a timetable,
 * and builds the bytes of the tape and reading files. importGtfsTrip picks the trip, settles how
 * many stops are kept, cleans their names and fills a triangle of fares; the later steps all read
 * those same names and that count. A fault met on the way sets the error and returns before any
 * record is filled, while lesser losses become notes. writeTapeFile and mergeReadings work only on
 * their arguments and can be called apart from an import.
 */
#include "gtfs/GtfsImport.h"

#include "common/PanelCells.h"
#include "gtfs/CsvReader.h"
#include "gtfs/FeedReading.h"
#include "reslib/Cp932.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <limits>

namespace velodna {

namespace {

// Pads to four hex digits and lets longer codes run on: 0xE9 gives U+00E9, 0x20BB7 gives U+20BB7.
QString codePoint(char32_t c)
{
    return QStringLiteral("U+") + QStringLiteral("%1").arg(quint32(c), 4, 16, QLatin1Char('0')).toUpper();
}

// The characters of text that CP932 has no code for, as "𠮷 (U+20BB7)".
QStringList missingInCp932(const QString& text)
{
    QStringList out;
    // Walking UCS-4 rather than QChar keeps a surrogate pair together, so a character beyond
    // U+FFFF is tested and reported as one.
    for (char32_t c : text.toUcs4()) {
        const QString one = QString::fromUcs4(&c, 1);
        if (!canEncodeCp932(one))
            out << QStringLiteral("%1 (%2)").arg(one, codePoint(c));
    }
    // A character that occurs twice in a name is listed once, at its first place.
    out.removeDuplicates();
    return out;
}

// The trip to import, or the fault that says why there is none.
const GtfsTrip* chooseTrip(const GtfsFeed& feed, const GtfsImportRequest& req,
                           std::optional<GtfsMessage>& error)
{
    // A trip id takes precedence: the route and direction of the request are then not looked at.
    if (!req.tripId.isEmpty()) {
        const GtfsTrip* t = feed.trip(req.tripId);
        if (!t)
            error =
                GtfsMessage{QStringLiteral("trips.txt"), 0, QStringLiteral("no trip \"%1\"").arg(req.tripId)};
        return t;
    }
    const GtfsRoute* r = feed.route(req.routeId);
    if (!r) {
        error =
            GtfsMessage{QStringLiteral("routes.txt"), 0, QStringLiteral("no route \"%1\"").arg(req.routeId)};
        return nullptr;
    }
    for (const GtfsRouteSummary& s : summariseRoutes(feed)) {
        // Summaries are matched by the address of the route, so both pointers have to come from
        // this same feed.
        if (s.route != r)
            continue;
        if (s.directions.empty()) {
            error = GtfsMessage{QStringLiteral("trips.txt"), 0,
                                QStringLiteral("route \"%1\" has no trips").arg(r->id)};
            return nullptr;
        }
        QStringList names;
        for (const GtfsDirectionSummary& d : s.directions) {
            // Without a requested direction a route qualifies only if it has exactly one. A
            // requested empty string is still a request: it selects the trips whose direction_id
            // is empty.
            if (req.direction ? d.direction == *req.direction : s.directions.size() == 1)
                return d.longest;
            // Collected for the error text alone; a match returns before the list is used.
            names << (d.direction.isEmpty() ? QStringLiteral("(none)") : d.direction);
        }
        error = GtfsMessage{
            QStringLiteral("trips.txt"), 0,
            req.direction
                ? QStringLiteral("route \"%1\" has no trips in direction \"%2\"; its directions: %3")
                      .arg(r->id, *req.direction, names.join(QStringLiteral(", ")))
                : QStringLiteral("route \"%1\" runs in several directions (%2): choose one")
                      .arg(r->id, names.join(QStringLiteral(", ")))};
        return nullptr;
    }
    return nullptr;
}

// Fares between zones of one route. The rules that name the route win over
// those that do not, then rules naming both zones over those naming one or
// none; among the rules left, the lowest price. Rules with contains_id are
// not used.
class FareLookup {
  public:
    FareLookup(const GtfsFeed& feed, const QString& routeId) : feed_(feed), routeId_(routeId) {}

    // Scans the rules once per zone pair and remembers the outcome. The result is empty when no
    // rule matches, which the caller treats differently for a stop paired with itself.
    std::optional<qint16> fare(const QString& from, const QString& to)
    {
        // The null character keeps the two zones apart in the key; without it "1" to "23" and "12"
        // to "3" would share an entry.
        const QString key = from + QChar(0) + to;
        // A remembered "no fare" counts as a hit too, so such a pair is not scanned again and an
        // ambiguous pair is listed only once.
        if (const auto it = cache_.constFind(key); it != cache_.cend())
            return *it;
        int best = -1;
        std::optional<qint16> price;
        QSet<qint16> pricesAtBest;
        for (const GtfsFareRule& r : feed_.rules) {
            if (!r.contains.isEmpty())
                continue;
            // An empty field in a rule matches anything. A stop without a zone therefore matches
            // only rules that leave that side empty.
            if ((!r.routeId.isEmpty() && r.routeId != routeId_) ||
                (!r.origin.isEmpty() && r.origin != from) ||
                (!r.destination.isEmpty() && r.destination != to))
                continue;
            // The route's 4 outweighs both zones together, which add at most 2. A rule naming only
            // the route scores 4 and beats one naming both zones but no route, which scores 2; all
            // three named give 6.
            const int score = (r.routeId.isEmpty() ? 0 : 4) + (r.origin.isEmpty() ? 0 : 1) +
                              (r.destination.isEmpty() ? 0 : 1);
            const qint16 p = feed_.fares.value(r.fareId).price;
            // Since best starts at -1, even a rule with every field empty, scoring 0, is taken
            // when nothing better matches.
            if (score > best) {
                best = score;
                price = p;
                // A better rank discards the prices gathered at the lower one, so these no longer
                // count as ambiguity.
                pricesAtBest = {p};
            } else if (score == best) {
                // price is set here, because best can equal a score only after the branch above
                // has run.
                price = std::min(*price, p);
                pricesAtBest.insert(p);
            }
        }
        // The set holds distinct prices, so two equal-ranked rules that agree on 200 yen are not
        // ambiguous, while 200 and 230 are.
        if (pricesAtBest.size() > 1)
            ambiguous_ << QStringLiteral("%1 → %2").arg(from.isEmpty() ? QStringLiteral("(no zone)") : from,
                                                        to.isEmpty() ? QStringLiteral("(no zone)") : to);
        cache_.insert(key, price);
        return price;
    }
    const QStringList& ambiguous() const { return ambiguous_; }

  private:
    // Held by reference: the feed must outlive the lookup.
    const GtfsFeed& feed_;
    QString routeId_;
    // Keyed by origin, null character, destination. The route is not in the key because one lookup
    // serves one route.
    QHash<QString, std::optional<qint16>> cache_;
    QStringList ambiguous_;
};

QString zoneText(const GtfsStop& s)
{
    return s.zone.isEmpty() ? QStringLiteral("no zone_id") : QStringLiteral("zone %1").arg(s.zone);
}

} // namespace

// The caller must test error first: on a refusal trip and notes may already be set. The returned
// trip is a pointer, not a copy, so the feed has to stay alive and unchanged while it is used.
GtfsImport importGtfsTrip(const GtfsFeed& feed, const GtfsImportRequest& req)
{
    GtfsImport out;
    const GtfsTrip* trip = chooseTrip(feed, req, out.error);
    if (!trip)
        return out;
    out.trip = trip;

    const int stopCount = int(trip->stops.size());
    // The test comes before the cut and the names, so later code can rely on a first stop and a
    // separate last one.
    if (stopCount < 2) {
        out.error = GtfsMessage{
            QStringLiteral("trips.txt"), trip->line,
            QStringLiteral("trip \"%1\" has %2 stop(s) in stop_times.txt; a route needs at least two")
                .arg(trip->id)
                .arg(stopCount)};
        return out;
    }
    // Every stop issues its own ticket, so a fare file holds at most 70 of
    // them (and never more than 301 records).
    int kept = stopCount;
    if (stopCount > kFareCellCount) {
        if (!req.cut) {
            const QString limit =
                stopCount > kMaxFareRecords
                    ? QStringLiteral("a fare file holds at most %1 stops and %2 tickets")
                          .arg(kMaxFareRecords)
                          .arg(kFareCellCount)
                    : QStringLiteral("the panel shows tickets 1..%1 only").arg(kFareCellCount);
            out.error = GtfsMessage{QStringLiteral("trips.txt"), trip->line,
                                    QStringLiteral("trip \"%1\" has %2 stops, each issuing a ticket: %3; "
                                                   "give --cut to keep the first %4 stops")
                                        .arg(trip->id)
                                        .arg(stopCount)
                                        .arg(limit)
                                        .arg(kFareCellCount)};
            return out;
        }
        // From here on only kept counts, so the last kept stop becomes the terminal in the fares
        // and on the tape. With 75 stops and the limit of 70, stops 71..75 are left out.
        kept = kFareCellCount;
        out.notes << QStringLiteral("trip \"%1\": cut after stop %2 (%3); stops %4..%5 left out")
                         .arg(trip->id)
                         .arg(kept)
                         .arg(feed.stops[size_t(trip->stops[size_t(kept - 1)])].name)
                         .arg(kept + 1)
                         .arg(stopCount);
    }

    // Names as the fare file and the tape can hold them.
    std::vector<QString> names(static_cast<size_t>(kept));
    for (int k = 0; k < kept; ++k) {
        const GtfsStop& s = feed.stops[size_t(trip->stops[size_t(k)])];
        QString name = s.name;
        if (name.contains(u'\r') || name.contains(u'\n')) {
            // The CR LF pair goes first so that it becomes one space; replacing the single
            // characters first would leave two.
            name.replace(QStringLiteral("\r\n"), QStringLiteral(" "))
                .replace(u'\r', u' ')
                .replace(u'\n', u' ');
            out.notes << QStringLiteral(
                             "stops.txt:%1: stop \"%2\": line breaks in the name written as spaces")
                             .arg(s.line)
                             .arg(s.id);
        }
        if (!canEncodeCp932(name)) {
            // Encoding and decoding again yields the text as it will read back from the file, so
            // the note and all later steps use the same form.
            const QString shown = fromCp932(toCp932(name));
            out.notes << QStringLiteral(
                             "stops.txt:%1: stop \"%2\" \"%3\": %4 not in CP932, written as \"%5\"")
                             .arg(s.line)
                             .arg(s.id, name, missingInCp932(name).join(QStringLiteral(", ")), shown);
            name = shown;
        }
        names[size_t(k)] = name;
    }

    // The fare for ticket i at stop k (i <= k).
    std::vector<std::vector<qint16>> fares(static_cast<size_t>(kept));
    const bool flat = req.flatFare.has_value();
    if (flat) {
        // Tested while still an int: the narrowing to qint16 further down would turn 40000 into a
        // negative fare.
        if (*req.flatFare < 0 || *req.flatFare > std::numeric_limits<qint16>::max()) {
            out.error =
                GtfsMessage{{}, 0, QStringLiteral("flat fare %1 is outside 0..32767").arg(*req.flatFare)};
            return out;
        }
        if (feed.hasFareAttributes)
            out.notes << QStringLiteral("the flat fare of %1 yen is used; the feed's own fares are not read")
                             .arg(*req.flatFare);
        // Row k gets k + 1 entries, one for each ticket issued up to and including that stop.
        for (int k = 0; k < kept; ++k)
            fares[size_t(k)].assign(size_t(k + 1), qint16(*req.flatFare));
    } else if (!feed.hasFareAttributes) {
        out.error = GtfsMessage{
            QStringLiteral("fare_attributes.txt"), 0,
            QStringLiteral("missing: the feed has no fares; give one for every trip with --flat-fare YEN")};
        return out;
    } else if (!feed.hasFareRules || feed.rules.empty()) {
        // With no rules to choose between fares, only a single fare is unambiguous. This check
        // also makes begin() below valid.
        if (feed.fares.size() != 1) {
            out.error = GtfsMessage{QStringLiteral("fare_rules.txt"), 0,
                                    QStringLiteral("no rules, and fare_attributes.txt has %1 fares: which "
                                                   "one applies is unknown; give --flat-fare YEN")
                                        .arg(feed.fares.size())};
            return out;
        }
        const qint16 only = feed.fares.begin()->price;
        out.notes
            << QStringLiteral("fare_attributes.txt: one fare and no rules: %1 yen everywhere").arg(only);
        for (int k = 0; k < kept; ++k)
            fares[size_t(k)].assign(size_t(k + 1), only);
    } else {
        FareLookup lookup(feed, trip->routeId);
        // FareLookup skips these rules silently, so they are counted here to tell the user.
        const int withContains =
            int(std::count_if(feed.rules.begin(), feed.rules.end(),
                              [](const GtfsFareRule& r) { return !r.contains.isEmpty(); }));
        if (withContains > 0)
            out.notes << QStringLiteral("fare_rules.txt: %1 rule(s) with contains_id not used; fares come "
                                        "from the origin and destination zones")
                             .arg(withContains);
        for (int k = 0; k < kept; ++k) {
            const GtfsStop& to = feed.stops[size_t(trip->stops[size_t(k)])];
            fares[size_t(k)].resize(size_t(k + 1));
            for (int i = 0; i <= k; ++i) {
                const GtfsStop& from = feed.stops[size_t(trip->stops[size_t(i)])];
                // Ticket i is issued at stop i, so its holder's origin is that stop's zone and the
                // destination is the zone of stop k.
                std::optional<qint16> p = lookup.fare(from.zone, to.zone);
                // Only a stop paired with itself may lack a fare. Its slot holds 0 for now, and
                // the pass below overwrites every such slot.
                if (!p && i == k)
                    continue; // settled below from the next stop
                if (!p) {
                    out.error =
                        GtfsMessage{QStringLiteral("fare_rules.txt"), 0,
                                    QStringLiteral("no fare from stop %1 \"%2\" (%3, stops.txt:%4) to stop "
                                                   "%5 \"%6\" (%7, stops.txt:%8) on route \"%9\"")
                                        .arg(i + 1)
                                        .arg(from.name, zoneText(from))
                                        .arg(from.line)
                                        .arg(k + 1)
                                        .arg(to.name, zoneText(to))
                                        .arg(to.line)
                                        .arg(trip->routeId)};
                    return out;
                }
                fares[size_t(k)][size_t(i)] = *p;
            }
        }
        // A ticket at its own stop: the fare within the stop's zone, else
        // the fare to the next stop, else (at the terminal) no fare.
        for (int k = 0; k < kept; ++k) {
            const GtfsStop& s = feed.stops[size_t(trip->stops[size_t(k)])];
            std::optional<qint16> p = lookup.fare(s.zone, s.zone);
            if (!p && k + 1 < kept)
                p = fares[size_t(k + 1)][size_t(k)];
            fares[size_t(k)][size_t(k)] = p.value_or(qint16(-1));
        }
        // Read only after both passes, as the in-zone lookups can add pairs as well. The note
        // names at most five of them.
        if (const QStringList& a = lookup.ambiguous(); !a.isEmpty())
            out.notes << QStringLiteral("fare_rules.txt: several fares of equal rank for %1 zone pair(s) "
                                        "(%2%3); the lowest was taken")
                             .arg(a.size())
                             .arg(a.mid(0, 5).join(QStringLiteral(", ")),
                                  a.size() > 5 ? QStringLiteral(", ...") : QString());
    }

    out.records.resize(size_t(kept));
    // Ticket numbers count from 1 while k counts from 0. The third record (k = 2) has ticket 3 and
    // fares for tickets 1..3; its remaining cells hold -1, the mark for no fare.
    for (int k = 0; k < kept; ++k) {
        FareRecord& r = out.records[size_t(k)];
        r.name = names[size_t(k)];
        r.ticketNo = qint16(k + 1);
        for (int i = 0; i < kFareCellCount; ++i)
            r.fares[size_t(i)] = i <= k ? fares[size_t(k)][size_t(i)] : qint16(-1);
    }

    // The timetable, when the trip's times can be read and run forward.
    {
        // Built in a local vector and moved out only once it passes, so a rejected timetable
        // leaves out.timetable empty. A fault here costs the timetable, not the import.
        std::vector<TimetableStop> times(static_cast<size_t>(kept));
        QString fault;
        bool any = false;
        // Ends at the first fault, so the note names the earliest stop with an unreadable time.
        for (int k = 0; k < kept && fault.isEmpty(); ++k) {
            TimetableStop& t = times[size_t(k)];
            t.row = k + 1;
            const size_t at = size_t(k);
            // The length checks let a trip with fewer times than stops count as having none there.
            const qint32 a = at < trip->arrivals.size() ? trip->arrivals[at] : kNoGtfsTime;
            const qint32 d = at < trip->departures.size() ? trip->departures[at] : kNoGtfsTime;
            if (a == kBadGtfsTime || d == kBadGtfsTime)
                fault = QStringLiteral("stop %1 has a time that is not HH:MM:SS").arg(k + 1);
            // Both special values are negative, so a missing time leaves the field at its default.
            if (a >= 0)
                t.arrival = a;
            if (d >= 0)
                t.departure = d;
            any = any || a >= 0 || d >= 0;
        }
        if (any && fault.isEmpty()) {
            // The reader's checks (order, first and last stop timed) decide.
            const TimetableRead check = readTimetableFile(writeTimetableFile(times));
            if (check.error.isEmpty())
                out.timetable = std::move(times);
            else
                fault = check.error;
        }
        // A feed without times gives no timetable and needs no word.
        if (any && !fault.isEmpty())
            out.notes << QStringLiteral("trip \"%1\": its times cannot be run (%2); no timetable written")
                             .arg(trip->id, fault);
    }

    // The tape: a departure greeting, then each further stop.
    const QString terminal = names.back();
    out.tape.push_back(
        {QStringLiteral(
             "毎度ご乗車ありがとうございます。このバスは、%1行きです。発車します。ご注意ください。")
             .arg(terminal),
         0, 2});
    // Starts at the second stop because the greeting covers the first; the tape thus has one entry
    // per kept stop.
    for (int k = 1; k < kept; ++k)
        out.tape.push_back({QStringLiteral("次は、%1です。").arg(names[size_t(k)]), 1, 1});

    // Readings, keyed by the name as the tape holds it, in the form the
    // synthesiser speaks as written.
    QHash<QString, QString> seen;
    for (int k = 0; k < kept; ++k) {
        const GtfsStop& s = feed.stops[size_t(trip->stops[size_t(k)])];
        const QString written = names[size_t(k)].trimmed();
        const QString reading = speechReading(written, s.reading.trimmed());
        // A reading equal to the name would change nothing, so no entry is made for it.
        if (reading.isEmpty() || reading == written || written.isEmpty())
            continue;
        // mergeReadings splits a line at its first '=' and skips lines starting with '#', so such
        // a name could not be found again; a line break would split the entry in two.
        if (written.contains(u'=') || written.startsWith(u'#') || reading.contains(u'\n') ||
            reading.contains(u'\r')) {
            out.notes
                << QStringLiteral(
                       "stops.txt:%1: the reading of \"%2\" cannot be written as a reading line; left out")
                       .arg(s.line)
                       .arg(written);
            continue;
        }
        // A name can occur at several stops. The first reading stays, and only a differing one is
        // worth a note, so each written form enters the readings once.
        if (const auto it = seen.constFind(written); it != seen.cend()) {
            if (*it != reading)
                out.notes << QStringLiteral(
                                 "stops.txt:%1: \"%2\" has two readings (%3, %4); the first is used")
                                 .arg(s.line)
                                 .arg(written, *it, reading);
            continue;
        }
        seen.insert(written, reading);
        out.readings.push_back({written, reading});
    }
    return out;
}

QByteArray writeTapeFile(const std::vector<TapeEntry>& entries)
{
    QByteArray out;
    for (const TapeEntry& e : entries) {
        QString text = e.Text;
        // A quote inside a quoted field is written twice: a"b becomes "a""b".
        text.replace(u'"', QStringLiteral("\"\""));
        out += '"' + toCp932(text) + "\"," + QByteArray::number(e.StepFlag) + ',' +
               QByteArray::number(e.SoundFlag) + "\r\n";
    }
    return out;
}

// Edits the text line by line in memory and returns the whole new file; nothing is written here.
std::optional<QByteArray> mergeReadings(const QByteArray& existing, const std::vector<GtfsReading>& readings,
                                        const QString& heading)
{
    if (firstInvalidUtf8(existing) >= 0)
        return std::nullopt;
    QByteArray text = existing;
    // The mark is set aside so that it does not become part of the first line's written form, and
    // is put back at the end.
    const bool bom = text.startsWith("\xEF\xBB\xBF");
    if (bom)
        text.remove(0, 3);
    // One CR LF anywhere is enough for the whole output to use CR LF.
    const bool crlf = text.contains("\r\n");
    QStringList lines = QString::fromUtf8(text).split(u'\n');
    // Splitting text that ends in a line end leaves an empty last piece, and so does empty input.
    // Keeping it would add a blank line on each merge.
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast(); // the final line end
    for (QString& l : lines)
        if (l.endsWith(u'\r'))
            l.chop(1);

    // The line in effect for each written form: the last one.
    QHash<QString, int> lineOf;
    for (int i = 0; i < lines.size(); ++i) {
        const QString t = lines[i].trimmed();
        const qsizetype eq = t.indexOf(u'=');
        // Blank lines, comments, and lines with no '=' or nothing before it define no reading, so
        // they are never replaced.
        if (t.isEmpty() || t.startsWith(u'#') || eq <= 0)
            continue;
        // insert overwrites, so a later line for the same form wins. Trimming makes "A = x" count
        // as the form "A".
        lineOf.insert(t.left(eq).trimmed(), i);
    }
    QStringList added;
    for (const GtfsReading& r : readings) {
        const QString line = r.written + u'=' + r.reading;
        if (const auto it = lineOf.constFind(r.written); it != lineOf.cend())
            lines[*it] = line;
        else {
            lineOf.insert(r.written, -1);
            added << line;
        }
    }
    if (!added.isEmpty()) {
        // A blank line sets the new block off from the old text, unless the file is empty or
        // already ends in one.
        if (!lines.isEmpty() && !lines.back().trimmed().isEmpty())
            lines << QString();
        lines << QStringLiteral("# ") + heading;
        lines << added;
    }
    const QString eol = crlf ? QStringLiteral("\r\n") : QStringLiteral("\n");
    QByteArray out = bom ? QByteArray("\xEF\xBB\xBF") : QByteArray();
    // Each line gets an end, the last included, even if the existing file lacked one there.
    for (const QString& l : lines)
        out += (l + eol).toUtf8();
    return out;
}

} // namespace velodna
