/*
 * Turns a feed's tables into one GtfsFeed in memory and sums up its routes by direction.
 * loadGtfsFeed first adds up the declared sizes, then reads the tables in order of dependence:
 * stops and routes before trips, trips before stop times, fares before their rules, so that a
 * reference is looked up in an index that is already complete. Trips refer to stops by position in
 * feed.stops, so that vector must keep its order afterwards. The tables share one byte buffer that
 * each Table's reader refers to, and the block around each table ends that Table before the buffer
 * is filled again. Most faults end the load with a message that names the table and line.
 */
#include "gtfs/GtfsFeed.h"

#include "gtfs/CsvReader.h"

#include "console/RouteTimetable.h"

#include <QSet>

#include <algorithm>
#include <map>

namespace velodna {

QString GtfsMessage::formatted() const
{
    if (file.isEmpty())
        return text;
    if (line > 0)
        return QStringLiteral("%1:%2: %3").arg(file).arg(line).arg(text);
    return QStringLiteral("%1: %2").arg(file, text);
}

// Scans the routes in order and gives null for an unknown id. The pointer leads into routes and
// stays valid only while that vector is unchanged.
const GtfsRoute* GtfsFeed::route(const QString& id) const
{
    for (const GtfsRoute& r : routes)
        if (r.id == id)
            return &r;
    return nullptr;
}

// Scans like route(), so the cost of a lookup grows with the number of trips, and the pointer is
// likewise tied to the vector.
const GtfsTrip* GtfsFeed::trip(const QString& id) const
{
    for (const GtfsTrip& t : trips)
        if (t.id == id)
            return &t;
    return nullptr;
}

namespace {

// One table, read record by record with its columns looked up by name.
class Table {
  public:
    // The reader keeps a reference to bytes, so the array must outlive the Table and must not be
    // refilled while the Table is in use.
    Table(QString file, const QByteArray& bytes) : file_(std::move(file)), csv_(bytes) {}

    // Reads the header and checks that every required column is there.
    std::optional<GtfsMessage> open(std::initializer_list<const char*> required)
    {
        QStringList header;
        if (!csv_.next(header)) {
            // next() returns false both for an empty text and for a fault in the header; the error
            // text decides which message is given.
            if (!csv_.error().isEmpty())
                return GtfsMessage{file_, csv_.line(), csv_.error()};
            return GtfsMessage{file_, 0, QStringLiteral("empty: no header line")};
        }
        // Trimming lets a header such as "stop_id, stop_name" match. If a name is repeated, the
        // last column with it is used.
        for (int i = 0; i < header.size(); ++i)
            columns_.insert(header[i].trimmed(), i);
        for (const char* name : required)
            if (!columns_.contains(QLatin1String(name)))
                return GtfsMessage{file_, 1, QStringLiteral("no column %1").arg(QLatin1String(name))};
        return std::nullopt;
    }
    // A missing column gives -1, which at() turns into empty text, so optional columns need no
    // test where they are read.
    int column(const char* name) const { return columns_.value(QLatin1String(name), -1); }
    bool has(const char* name) const { return column(name) >= 0; }

    bool next() { return csv_.next(fields_); }
    // Fields missing at the end of a short record read as empty.
    QString at(int column) const
    {
        return column >= 0 && column < fields_.size() ? fields_[column].trimmed() : QString();
    }
    int line() const { return csv_.line(); }
    // To be asked after next() has returned false. Without it a table cut short by a fault would
    // pass as complete.
    std::optional<GtfsMessage> readError() const
    {
        if (csv_.error().isEmpty())
            return std::nullopt;
        return GtfsMessage{file_, csv_.line(), csv_.error()};
    }
    GtfsMessage message(const QString& text) const { return {file_, csv_.line(), text}; }

  private:
    QString file_;
    CsvReader csv_;
    QStringList fields_;
    QHash<QString, int> columns_;
};

// The tables whose declared sizes are added up before any is read. One that is read below but not
// listed here would be counted only by TableSource's running total.
const char* const kTables[] = {"stops.txt",           "routes.txt",     "trips.txt",       "stop_times.txt",
                               "fare_attributes.txt", "fare_rules.txt", "translations.txt"};

QString feedTooLarge(qint64 bytes)
{
    return QStringLiteral("the feed's tables come to %1 bytes, more than the %2 MiB a feed may hold "
                          "in all; not read")
        .arg(bytes)
        .arg(kMaxFeedBytes / (1024 * 1024));
}

// The tables one after the other, each read whole; the bytes of the one
// before are let go first, and the running total keeps to the feed's cap
// even when a file grows after its size was taken.
class TableSource {
  public:
    explicit TableSource(const FeedFiles& files) : files_(files) {}

    std::optional<GtfsMessage> read(const QString& name, QByteArray& out)
    {
        out = QByteArray();
        FeedRead r = files_.read(name);
        // The file name stays empty because the error text from FeedFiles already begins with it;
        // formatted() would otherwise print it twice.
        if (!r.ok())
            return GtfsMessage{{}, 0, r.error};
        total_ += r.bytes.size();
        if (total_ > kMaxFeedBytes)
            return GtfsMessage{{}, 0, feedTooLarge(total_)};
        out = std::move(r.bytes);
        return std::nullopt;
    }

    // For tables a feed cannot do without. The optional ones are tested with contains() by the
    // caller and then go straight to read().
    std::optional<GtfsMessage> require(const QString& name, QByteArray& out)
    {
        if (!files_.contains(name))
            return GtfsMessage{name, 0, QStringLiteral("missing: a feed must have it")};
        return read(name, out);
    }

  private:
    const FeedFiles& files_;
    qint64 total_ = 0;
};

// One shared copy of each value that many records repeat (zones, parent
// stations, directions, headsigns), so that a million trips do not hold a
// million copies of "0" or of the same headsign.
GtfsMessage tooMany(const Table& t, int limit, const char* what)
{
    // message() takes the reader's current line, so this has to be called while the record that
    // goes over the limit is still the current one.
    return t.message(QStringLiteral("more than %1 %2: more than a feed may hold for this program; not read")
                         .arg(limit)
                         .arg(QLatin1String(what)));
}

// Relies on QString sharing its buffer between copies: returning the stored string hands out
// another reference to it, and the newly parsed duplicate is freed with the caller's temporary.
// One instance serves the whole load, so values are shared across tables too.
class Interner {
  public:
    QString operator()(const QString& s)
    {
        if (s.isEmpty())
            return QString();
        const auto it = seen_.constFind(s);
        if (it != seen_.cend())
            return *it;
        seen_.insert(s);
        return s;
    }

  private:
    QSet<QString> seen_;
};

// Prices are whole yen; "200.0" as some feeds write it is 200.
std::optional<qint16> parsePrice(const QString& text, QString& why)
{
    // t is cut down for the conversion while text stays as written for the messages.
    QString t = text;
    const qsizetype dot = t.indexOf(u'.');
    if (dot >= 0) {
        const QString frac = t.mid(dot + 1);
        // "200." and "200.00" pass, "200.50" is refused for its 5. Nothing is rounded.
        if (!frac.isEmpty() && std::any_of(frac.begin(), frac.end(), [](QChar c) { return c != u'0'; })) {
            why = QStringLiteral("price \"%1\" is not a whole number of yen").arg(text);
            return std::nullopt;
        }
        t.truncate(dot);
    }
    bool ok = false;
    const qlonglong v = t.toLongLong(&ok);
    // toLongLong would accept "+200", hence the separate test. "-5" gets through here and is
    // refused by the range check, and ".0" fails because nothing is left before the dot.
    if (!ok || t.isEmpty() || t.startsWith(u'+')) {
        why = QStringLiteral("price \"%1\" is not a number").arg(text);
        return std::nullopt;
    }
    // 32767 is the largest qint16, so the cast below loses nothing. The test is made on the 64-bit
    // value; 70000 cast directly would wrap to 4464.
    if (v < 0 || v > 32767) {
        why = QStringLiteral("price %1 is outside 0..32767, what a fare file can hold").arg(text);
        return std::nullopt;
    }
    return qint16(v);
}

} // namespace

// On a fault the result still carries whatever was loaded before it, so error must be looked at
// before feed is used.
GtfsLoad loadGtfsFeed(const FeedFiles& files)
{
    GtfsLoad out;
    GtfsFeed& feed = out.feed;
    // Moves out away, so its result has to be returned at once; neither out nor feed may be used
    // after the call.
    auto fail = [&out](GtfsMessage m) {
        out.error = std::move(m);
        return std::move(out);
    };
    // A table over the per-file cap is refused by name when it is read.
    qint64 declared = 0;
    for (const char* name : kTables) {
        const qint64 size = files.size(QLatin1String(name));
        // A missing or unknown size is -1 and must not lower the sum. Seven tables of at most 64
        // MiB each come to 448 MiB, far from overflowing.
        if (size > 0 && size <= kMaxFeedFileBytes)
            declared += size;
    }
    if (declared > kMaxFeedBytes)
        return fail({{}, 0, feedTooLarge(declared)});
    TableSource source(files);
    Interner intern;
    QByteArray bytes;

    // stops.txt
    QHash<QString, int> stopIndex;
    {
        if (auto e = source.require(QStringLiteral("stops.txt"), bytes))
            return fail(*e);
        Table t(QStringLiteral("stops.txt"), bytes);
        if (auto e = t.open({"stop_id", "stop_name"}))
            return fail(*e);
        const int cId = t.column("stop_id"), cName = t.column("stop_name"), cZone = t.column("zone_id"),
                  cParent = t.column("parent_station");
        // Runs parallel to feed.stops, one entry for each stop kept, so that index i means the
        // same stop in both.
        std::vector<QString> parents;
        while (t.next()) {
            GtfsStop s;
            s.id = t.at(cId);
            s.name = t.at(cName);
            s.zone = intern(t.at(cZone));
            s.line = t.line();
            if (s.id.isEmpty())
                return fail(t.message(QStringLiteral("empty stop_id")));
            // The index holds one position per id, so a repeated stop_id would make references to
            // it ambiguous.
            if (stopIndex.contains(s.id))
                return fail(t.message(QStringLiteral("stop_id \"%1\" given twice (first on line %2)")
                                          .arg(s.id)
                                          .arg(feed.stops[size_t(stopIndex.value(s.id))].line)));
            // Taken before push_back, when the size is exactly the position the new stop will get.
            stopIndex.insert(s.id, int(feed.stops.size()));
            if (int(feed.stops.size()) >= kMaxGtfsStops)
                return fail(tooMany(t, kMaxGtfsStops, "stops"));
            feed.stops.push_back(std::move(s));
            parents.push_back(intern(t.at(cParent)));
        }
        if (auto e = t.readError())
            return fail(*e);
        // Waits until the whole table is read, since a parent may stand below its children. A
        // platform without a zone whose parent has zone "12" gets "12". An empty parent matches
        // nothing, because an empty stop_id was refused above.
        for (size_t i = 0; i < feed.stops.size(); ++i)
            if (feed.stops[i].zone.isEmpty() && stopIndex.contains(parents[i]))
                feed.stops[i].zone = feed.stops[size_t(stopIndex.value(parents[i]))].zone;
    }

    // routes.txt
    QHash<QString, int> routeIndex;
    {
        if (auto e = source.require(QStringLiteral("routes.txt"), bytes))
            return fail(*e);
        Table t(QStringLiteral("routes.txt"), bytes);
        if (auto e = t.open({"route_id"}))
            return fail(*e);
        const int cId = t.column("route_id"), cShort = t.column("route_short_name"),
                  cLong = t.column("route_long_name");
        while (t.next()) {
            // Only route_id is required; an absent name column leaves that name empty.
            GtfsRoute r{t.at(cId), t.at(cShort), t.at(cLong), t.line()};
            if (r.id.isEmpty())
                return fail(t.message(QStringLiteral("empty route_id")));
            if (routeIndex.contains(r.id))
                return fail(t.message(QStringLiteral("route_id \"%1\" given twice").arg(r.id)));
            if (int(feed.routes.size()) >= kMaxGtfsRoutes)
                return fail(tooMany(t, kMaxGtfsRoutes, "routes"));
            routeIndex.insert(r.id, int(feed.routes.size()));
            feed.routes.push_back(std::move(r));
        }
        if (auto e = t.readError())
            return fail(*e);
    }

    // trips.txt
    QHash<QString, int> tripIndex;
    {
        if (auto e = source.require(QStringLiteral("trips.txt"), bytes))
            return fail(*e);
        Table t(QStringLiteral("trips.txt"), bytes);
        if (auto e = t.open({"route_id", "trip_id"}))
            return fail(*e);
        const int cRoute = t.column("route_id"), cId = t.column("trip_id"), cDir = t.column("direction_id"),
                  cHead = t.column("trip_headsign");
        while (t.next()) {
            GtfsTrip tr;
            tr.id = t.at(cId);
            // Without a direction_id column this is empty for all trips, and summariseRoutes then
            // puts a route's trips in a single group.
            tr.direction = intern(t.at(cDir));
            tr.headsign = intern(t.at(cHead));
            tr.line = t.line();
            if (tr.id.isEmpty())
                return fail(t.message(QStringLiteral("empty trip_id")));
            if (tripIndex.contains(tr.id))
                return fail(t.message(QStringLiteral("trip_id \"%1\" given twice").arg(tr.id)));
            // A trip with an unknown route ends the load, unlike a stop time with an unknown trip,
            // which is only counted.
            const auto route = routeIndex.constFind(t.at(cRoute));
            if (route == routeIndex.cend())
                return fail(
                    t.message(QStringLiteral("trip \"%1\" names route \"%2\", which routes.txt does not have")
                                  .arg(tr.id, t.at(cRoute))));
            tr.routeId = feed.routes[size_t(*route)].id; // shares the route's copy
            if (int(feed.trips.size()) >= kMaxGtfsTrips)
                return fail(tooMany(t, kMaxGtfsTrips, "trips"));
            tripIndex.insert(tr.id, int(feed.trips.size()));
            feed.trips.push_back(std::move(tr));
        }
        if (auto e = t.readError())
            return fail(*e);
    }

    // stop_times.txt: a trip's stops by stop_sequence.
    {
        if (auto e = source.require(QStringLiteral("stop_times.txt"), bytes))
            return fail(*e);
        Table t(QStringLiteral("stop_times.txt"), bytes);
        if (auto e = t.open({"trip_id", "stop_id", "stop_sequence"}))
            return fail(*e);
        const int cTrip = t.column("trip_id"), cStop = t.column("stop_id"), cSeq = t.column("stop_sequence"),
                  cArrival = t.column("arrival_time"), cDeparture = t.column("departure_time");
        // One stop_times record, kept until its trip can be sorted. stop is a position in
        // feed.stops; line is stored because the reader has moved on by the time repeated numbers
        // are reported.
        struct Visit {
            qint64 sequence;
            int stop;
            int line;
            qint32 arrival;
            qint32 departure;
        };
        // Keeps a blank time apart from one that cannot be read; neither ends the load. The cast
        // gives both returns the same type, which the lambda's deduced return type requires.
        auto time = [&t](int column) {
            const QString text = t.at(column);
            if (text.isEmpty())
                return kNoGtfsTime;
            return qint32(parseTimetableTime(text).value_or(kBadGtfsTime));
        };
        // One list per trip, at the trip's position in feed.trips. A trip with no stop times keeps
        // an empty list and ends up with no stops.
        std::vector<std::vector<Visit>> visits(feed.trips.size());
        int unknownTrips = 0;
        while (t.next()) {
            const QString tripId = t.at(cTrip);
            const QString stopId = t.at(cStop);
            bool ok = false;
            // The numbers need not be consecutive: 10, 20, 30 is as good as 1, 2, 3, since only
            // their order is used.
            const qint64 seq = t.at(cSeq).toLongLong(&ok);
            if (!ok || seq < 0)
                return fail(
                    t.message(QStringLiteral("stop_sequence \"%1\" is not a whole number").arg(t.at(cSeq))));
            // Tested before the trip, so an unknown stop ends the load even on a line whose trip
            // is unknown as well.
            const auto stop = stopIndex.constFind(stopId);
            if (stop == stopIndex.cend())
                return fail(t.message(QStringLiteral("stop \"%1\" is not in stops.txt").arg(stopId)));
            const auto trip = tripIndex.constFind(tripId);
            if (trip == tripIndex.cend()) {
                ++unknownTrips;
                continue;
            }
            visits[size_t(*trip)].push_back({seq, *stop, t.line(), time(cArrival), time(cDeparture)});
        }
        if (auto e = t.readError())
            return fail(*e);
        if (unknownTrips > 0)
            feed.notes << QStringLiteral(
                              "stop_times.txt: %1 line(s) name a trip that trips.txt does not have; not used")
                              .arg(unknownTrips);
        for (size_t i = 0; i < visits.size(); ++i) {
            auto& v = visits[i];
            // A trip's lines may come in any order, mixed with those of other trips. The stable
            // sort leaves equal numbers in file order, so the message below reports the later line
            // and points back to the earlier one.
            std::stable_sort(v.begin(), v.end(),
                             [](const Visit& a, const Visit& b) { return a.sequence < b.sequence; });
            // Sorting puts equal numbers side by side, so comparing neighbours is enough: 1, 3, 2,
            // 3 becomes 1, 2, 3, 3 and the last pair is caught.
            for (size_t k = 1; k < v.size(); ++k)
                if (v[k].sequence == v[k - 1].sequence)
                    return fail({QStringLiteral("stop_times.txt"), v[k].line,
                                 QStringLiteral("trip \"%1\" has stop_sequence %2 twice (also on line %3)")
                                     .arg(feed.trips[i].id)
                                     .arg(v[k].sequence)
                                     .arg(v[k - 1].line)});
            GtfsTrip& trip = feed.trips[i];
            // The three lists stay parallel: entry k of arrivals and of departures belongs to
            // entry k of stops.
            trip.stops.reserve(v.size());
            trip.arrivals.reserve(v.size());
            trip.departures.reserve(v.size());
            for (const Visit& x : v) {
                trip.stops.push_back(x.stop);
                trip.arrivals.push_back(x.arrival);
                trip.departures.push_back(x.departure);
            }
            // Swapping with an empty vector frees the memory now, where clear() would keep it, so
            // the visits shrink as the trips fill up.
            std::vector<Visit>().swap(v);
        }
    }

    // fare_attributes.txt
    if (files.contains(QStringLiteral("fare_attributes.txt"))) {
        // Records that the table was there, even if it turns out to hold no fares.
        feed.hasFareAttributes = true;
        if (auto e = source.read(QStringLiteral("fare_attributes.txt"), bytes))
            return fail(*e);
        Table t(QStringLiteral("fare_attributes.txt"), bytes);
        if (auto e = t.open({"fare_id", "price"}))
            return fail(*e);
        const int cId = t.column("fare_id"), cPrice = t.column("price"),
                  cCurrency = t.column("currency_type");
        while (t.next()) {
            GtfsFare f;
            f.id = t.at(cId);
            f.line = t.line();
            if (f.id.isEmpty())
                return fail(t.message(QStringLiteral("empty fare_id")));
            if (feed.fares.contains(f.id))
                return fail(t.message(QStringLiteral("fare_id \"%1\" given twice").arg(f.id)));
            QString why;
            const std::optional<qint16> price = parsePrice(t.at(cPrice), why);
            if (!price)
                return fail(t.message(why));
            // An empty currency is taken as yen, and "jpy" in small letters is accepted.
            const QString currency = t.at(cCurrency);
            if (!currency.isEmpty() && currency.compare(u"JPY", Qt::CaseInsensitive) != 0)
                return fail(t.message(
                    QStringLiteral("currency \"%1\": only yen (JPY) fares can be shown").arg(currency)));
            f.price = *price;
            if (feed.fares.size() >= kMaxGtfsFares)
                return fail(tooMany(t, kMaxGtfsFares, "fares"));
            feed.fares.insert(f.id, f);
        }
        if (auto e = t.readError())
            return fail(*e);
    }

    // fare_rules.txt
    if (files.contains(QStringLiteral("fare_rules.txt"))) {
        // If fare_attributes.txt was absent, feed.fares is empty and the first record here ends
        // the load; a table with only a header still passes.
        feed.hasFareRules = true;
        if (auto e = source.read(QStringLiteral("fare_rules.txt"), bytes))
            return fail(*e);
        Table t(QStringLiteral("fare_rules.txt"), bytes);
        if (auto e = t.open({"fare_id"}))
            return fail(*e);
        const int cId = t.column("fare_id"), cRoute = t.column("route_id"), cOrigin = t.column("origin_id"),
                  cDest = t.column("destination_id"), cContains = t.column("contains_id");
        while (t.next()) {
            // Columns the table lacks give empty fields. Only the fare is looked up below; the
            // route and the zone fields are stored as they were read.
            GtfsFareRule r{intern(t.at(cId)),   intern(t.at(cRoute)),    intern(t.at(cOrigin)),
                           intern(t.at(cDest)), intern(t.at(cContains)), t.line()};
            if (!feed.fares.contains(r.fareId))
                return fail(
                    t.message(QStringLiteral("fare \"%1\" is not in fare_attributes.txt").arg(r.fareId)));
            if (int(feed.rules.size()) >= kMaxGtfsFareRules)
                return fail(tooMany(t, kMaxGtfsFareRules, "fare rules"));
            feed.rules.push_back(std::move(r));
        }
        if (auto e = t.readError())
            return fail(*e);
    }

    // translations.txt: kana readings (ja-Hrkt) of stop names. Both layouts
    // in use are read: table_name/field_name/record_id/field_value, and the
    // older trans_id/lang/translation where trans_id is the name itself.
    if (files.contains(QStringLiteral("translations.txt"))) {
        if (auto e = source.read(QStringLiteral("translations.txt"), bytes))
            return fail(*e);
        Table t(QStringLiteral("translations.txt"), bytes);
        // Only the column both layouts have in common is required here; the language column has
        // two names and is checked once the layout is known.
        if (auto e = t.open({"translation"}))
            return fail(*e);
        // The presence of trans_id settles the layout for the whole table, so the two are not
        // mixed record by record.
        const bool older = t.has("trans_id");
        const int cLang = older ? t.column("lang") : t.column("language");
        if (cLang < 0)
            return fail({QStringLiteral("translations.txt"), 1, QStringLiteral("no column language")});
        const int cText = t.column("translation"), cTrans = t.column("trans_id"),
                  cTable = t.column("table_name"), cField = t.column("field_name"),
                  cRecord = t.column("record_id"), cValue = t.column("field_value");
        // Readings tied to one stop_id and readings tied to a written name. A later record for the
        // same key replaces an earlier one.
        QHash<QString, QString> byId, byName;
        while (t.next()) {
            // Passed over before the limit is tested, so other languages do not use up the number
            // of readings allowed.
            if (t.at(cLang).compare(u"ja-Hrkt", Qt::CaseInsensitive) != 0 || t.at(cText).isEmpty())
                continue;
            if (byId.size() + byName.size() >= kMaxGtfsReadings)
                return fail(tooMany(t, kMaxGtfsReadings, "kana readings"));
            // This layout does not say what a record names, so all its kana readings are kept;
            // those that match no stop name simply go unused.
            if (older) {
                byName.insert(t.at(cTrans), t.at(cText));
                continue;
            }
            if (t.at(cTable) != u"stops" || t.at(cField) != u"stop_name")
                continue;
            // A record with a record_id applies to that stop alone; field_value is used only when
            // the id is blank.
            if (!t.at(cRecord).isEmpty())
                byId.insert(t.at(cRecord), t.at(cText));
            else if (!t.at(cValue).isEmpty())
                byName.insert(t.at(cValue), t.at(cText));
        }
        if (auto e = t.readError())
            return fail(*e);
        // A reading by id wins over one by name, so two stops written alike can still be read
        // differently. With neither, the reading is empty.
        for (GtfsStop& s : feed.stops)
            s.reading = byId.value(s.id, byName.value(s.name));
    }
    return out;
}

// The summaries point into feed, to the route and to its longest trip, so feed must outlive them
// with its routes and trips unchanged. They come in the order of feed.routes.
std::vector<GtfsRouteSummary> summariseRoutes(const GtfsFeed& feed)
{
    // Each route's trips, found in one pass: a route-by-route scan of every
    // trip took minutes on a feed of thousands of routes.
    QHash<QString, std::vector<const GtfsTrip*>> byRoute;
    for (const GtfsTrip& t : feed.trips)
        byRoute[t.routeId].push_back(&t);
    std::vector<GtfsRouteSummary> out;
    for (const GtfsRoute& r : feed.routes) {
        GtfsRouteSummary s;
        s.route = &r;
        // An ordered map, so directions come out sorted by their text: empty first, then "0", then
        // "1".
        std::map<QString, GtfsDirectionSummary> dirs;
        // value() gives an empty list for a route without trips, which therefore still gets a
        // summary, with no directions in it.
        for (const GtfsTrip* tp : byRoute.value(r.id)) {
            const GtfsTrip& t = *tp;
            GtfsDirectionSummary& d = dirs[t.direction];
            const int n = int(t.stops.size());
            d.direction = t.direction;
            // A count of 0 marks the first trip, so the minimum starts from a real value. Trips of
            // 12, 9 and 12 stops give a minimum of 9 and a maximum of 12, and longest stays on the
            // first of the two, since only a strictly greater count replaces it.
            if (d.tripCount == 0 || n < d.minStops)
                d.minStops = n;
            if (d.tripCount == 0 || n > d.maxStops) {
                d.maxStops = n;
                d.longest = &t;
            }
            ++d.tripCount;
        }
        for (auto& [k, d] : dirs)
            s.directions.push_back(d);
        out.push_back(std::move(s));
    }
    return out;
}

} // namespace velodna
