#pragma once
// A transit feed's stops, routes, trips, stop times, fares and kana readings,
// as far as a fare file and an announcement tape need them.
#include "gtfs/FeedFiles.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace velodna {

// A fault tied to a table of the feed and, where there is one, its line.
struct GtfsMessage {
    QString file; // "stops.txt"; empty for the feed as a whole
    int line = 0; // 1-based, 0 for the whole file
    QString text;
    // "stops.txt:12: text", "stops.txt: text" or "text".
    QString formatted() const;
};

struct GtfsStop {
    QString id;
    QString name;
    QString zone;    // the stop's own zone_id, else its parent station's
    QString reading; // kana reading (ja-Hrkt) from translations.txt, if any
    int line = 0;
};

struct GtfsRoute {
    QString id;
    QString shortName;
    QString longName;
    int line = 0;
};

inline constexpr qint32 kNoGtfsTime = -1;  // left empty
inline constexpr qint32 kBadGtfsTime = -2; // not HH:MM:SS

struct GtfsTrip {
    QString id;
    QString routeId;
    QString direction; // direction_id as written; empty when the feed has none
    QString headsign;
    int line = 0;
    std::vector<int> stops; // indexes into GtfsFeed::stops, in stop_sequence order
    // arrival_time and departure_time of each of those stops in seconds after
    // the service day's midnight, or kNoGtfsTime / kBadGtfsTime.
    std::vector<qint32> arrivals;
    std::vector<qint32> departures;
};

struct GtfsFare {
    QString id;
    qint16 price = 0; // yen
    int line = 0;
};

struct GtfsFareRule {
    QString fareId;
    QString routeId;
    QString origin;
    QString destination;
    QString contains;
    int line = 0;
};

struct GtfsFeed {
    std::vector<GtfsStop> stops;
    std::vector<GtfsRoute> routes;
    std::vector<GtfsTrip> trips; // in trips.txt order
    bool hasFareAttributes = false;
    bool hasFareRules = false;
    QHash<QString, GtfsFare> fares;
    std::vector<GtfsFareRule> rules;
    QStringList notes; // what was read but not used, and similar remarks

    const GtfsRoute* route(const QString& id) const;
    const GtfsTrip* trip(const QString& id) const;
};

// The most records of each kind a feed may hold. With the feed's byte cap
// they bound the import's memory whatever the rows look like: a table of
// rows a few bytes long would otherwise cost a hundred times its size.
// Each is far above what one operator's feed holds.
inline constexpr int kMaxGtfsStops = 200000;
inline constexpr int kMaxGtfsRoutes = 20000;
inline constexpr int kMaxGtfsTrips = 500000;
inline constexpr int kMaxGtfsFares = 100000;
inline constexpr int kMaxGtfsFareRules = 1000000;
inline constexpr int kMaxGtfsReadings = 200000;

struct GtfsLoad {
    GtfsFeed feed;
    std::optional<GtfsMessage> error; // set: the feed is refused
};

// Required: stops.txt, routes.txt, trips.txt, stop_times.txt. Read when
// present: fare_attributes.txt, fare_rules.txt, translations.txt. The first
// fault ends the load.
GtfsLoad loadGtfsFeed(const FeedFiles& files);

struct GtfsDirectionSummary {
    QString direction;
    int tripCount = 0;
    int minStops = 0;
    int maxStops = 0;
    const GtfsTrip* longest = nullptr; // the first trip with maxStops stops
};

struct GtfsRouteSummary {
    const GtfsRoute* route = nullptr;
    std::vector<GtfsDirectionSummary> directions; // sorted by direction text
};

std::vector<GtfsRouteSummary> summariseRoutes(const GtfsFeed& feed);

} // namespace velodna
