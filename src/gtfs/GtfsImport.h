#pragma once
// Turning one trip of a transit feed into a route's fare records, its
// announcement tape and the kana readings of its stop names.
// docs/fare-files.md describes the mapping.
#include "console/FareFile.h"
#include "console/RouteTimetable.h"
#include "gtfs/GtfsFeed.h"
#include "sound/TapeFile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

namespace velodna {

struct GtfsImportRequest {
    QString routeId;                  // with direction: the route's longest trip that way
    std::optional<QString> direction; // may be left out when the route runs one way only
    QString tripId;                   // instead of routeId: this trip
    std::optional<int> flatFare;      // yen; replaces the feed's fares
    bool cut = false;                 // keep the first 70 stops of a longer trip
};

struct GtfsReading {
    QString written; // the name as the announcement file holds it
    QString reading;
};

struct GtfsImport {
    const GtfsTrip* trip = nullptr;
    std::vector<FareRecord> records;
    std::vector<TapeEntry> tape;
    std::vector<GtfsReading> readings;
    // The kept stops' times; empty when the trip has none to give (noted).
    std::vector<TimetableStop> timetable;
    QStringList notes;                // replaced characters, cut stops, ambiguous fares...
    std::optional<GtfsMessage> error; // set: nothing may be written
};

GtfsImport importGtfsTrip(const GtfsFeed& feed, const GtfsImportRequest& request);

// The announcement file image: CP932, CR LF, every text quoted.
QByteArray writeTapeFile(const std::vector<TapeEntry>& entries);

// The reading-override file with the given readings added or updated. Lines
// of the existing text are kept as they are, comments and other written forms
// included; an entry whose written form is already there replaces the line
// in effect (the last one for that form), new ones are appended. UTF-8, and
// the existing file's line ends (LF for a new file). Nothing when the
// existing text is not UTF-8: rewriting it would garble the user's lines.
std::optional<QByteArray> mergeReadings(const QByteArray& existing, const std::vector<GtfsReading>& readings,
                                        const QString& heading);

} // namespace velodna
