// Importing from a city-sized transit feed: reading its tables (a million
// stop times, 32 MB) and turning its longest trip into a route with zone
// fares from 2,500 rules.
#include "gtfs/GtfsImport.h"

#include <benchmark/benchmark.h>

using namespace velodna;

namespace {

// Generates a feed as CSV text in memory, the same on every run, and times two stages of using it.
// The first benchmark parses all the tables in each iteration. The second parses once before
// timing, then repeatedly imports one trip and writes it out as a tape file. The sizes here
// multiply: 20000 trips of 50 stops give the million stop times, and 50 by 50 zones give the 2,500
// rules.
constexpr int kStops = 2000;
constexpr int kTrips = 20000;
constexpr int kStopsPerTrip = 50;
constexpr int kZones = 50;

MemoryFeedFiles cityFeed()
{
    QByteArray stops = "stop_id,stop_name,zone_id\n", routes = "route_id\n",
               trips = "route_id,trip_id,direction_id\n",
               times = "trip_id,arrival_time,departure_time,stop_id,stop_sequence\n",
               fares = "fare_id,price\n", rules = "fare_id,origin_id,destination_id\n";
    // Zones repeat every 50 stops, so the 50 consecutive stops of a trip each lie in a different
    // zone.
    for (int i = 0; i < kStops; ++i)
        stops += "S" + QByteArray::number(i) + "," + QStringLiteral("停留所%1").arg(i).toUtf8() + ",Z" +
                 QByteArray::number(i % kZones) + "\n";
    for (int r = 0; r < 200; ++r)
        routes += "R" + QByteArray::number(r) + "\n";
    for (int t = 0; t < kTrips; ++t) {
        trips += "R" + QByteArray::number(t % 200) + ",T" + QByteArray::number(t) + "," +
                 QByteArray::number(t % 2) + "\n";
        // Each trip starts 7 stops after the one before and wraps at the end of the list: T285
        // runs from S1995 through S1999, then S0 to S44.
        for (int k = 0; k < kStopsPerTrip; ++k)
            times += "T" + QByteArray::number(t) + ",08:00:00,08:00:00,S" +
                     QByteArray::number((t * 7 + k) % kStops) + "," + QByteArray::number(k + 1) + "\n";
    }
    for (int i = 0; i < kZones; ++i)
        fares += "F" + QByteArray::number(i) + "," + QByteArray::number(100 + 10 * i) + "\n";
    // Every ordered zone pair gets a rule, priced by distance: Z3 to Z10 uses F7, which costs 170.
    for (int a = 0; a < kZones; ++a)
        for (int b = 0; b < kZones; ++b)
            rules += "F" + QByteArray::number(std::abs(a - b)) + ",Z" + QByteArray::number(a) + ",Z" +
                     QByteArray::number(b) + "\n";
    MemoryFeedFiles f;
    f.add(QStringLiteral("stops.txt"), stops);
    f.add(QStringLiteral("routes.txt"), routes);
    f.add(QStringLiteral("trips.txt"), trips);
    f.add(QStringLiteral("stop_times.txt"), times);
    f.add(QStringLiteral("fare_attributes.txt"), fares);
    f.add(QStringLiteral("fare_rules.txt"), rules);
    return f;
}

void BM_LoadCityFeed(benchmark::State& state)
{
    const MemoryFeedFiles feed = cityFeed();
    for (auto _ : state) {
        const GtfsLoad load = loadGtfsFeed(feed);
        if (load.error) {
            state.SkipWithError(load.error->formatted().toUtf8().constData());
            return;
        }
        benchmark::DoNotOptimize(load.feed.trips.size());
    }
}
BENCHMARK(BM_LoadCityFeed)->Unit(benchmark::kMillisecond);

void BM_ImportTripOfCityFeed(benchmark::State& state)
{
    const GtfsLoad load = loadGtfsFeed(cityFeed());
    GtfsImportRequest req;
    // Route and direction must agree: R3 holds T3, T203, T403 and so on, all odd, so its trips
    // have only direction 1.
    req.routeId = QStringLiteral("R3");
    req.direction = QStringLiteral("1");
    for (auto _ : state) {
        const GtfsImport got = importGtfsTrip(load.feed, req);
        if (got.error) {
            state.SkipWithError(got.error->formatted().toUtf8().constData());
            return;
        }
        // Writing the tape is part of the measured time.
        benchmark::DoNotOptimize(writeTapeFile(got.tape));
    }
}
BENCHMARK(BM_ImportTripOfCityFeed)->Unit(benchmark::kMillisecond);

} // namespace
