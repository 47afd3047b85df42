// Route load: read a full 301-stop fare file and fill the fare table, as a
// route reset does before its lamp test.
#include "console/FareCsv.h"
#include "console/FareFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace velodna;

namespace {

// Builds a synthetic route in memory and encodes it before timing starts. One benchmark writes
// those bytes to a temporary folder and times the load from disk into the table; the other times
// the parser alone on the same bytes. Comparing the two shows roughly what file access and table
// filling add.
std::vector<FareRecord> fullRoute()
{
    std::vector<FareRecord> recs(kMaxFareRecords);
    for (int k = 0; k < kMaxFareRecords; ++k) {
        recs[size_t(k)].name = QStringLiteral("県立総合医療センター前%1").arg(k + 1);
        recs[size_t(k)].ticketNo = static_cast<qint16>(k + 1);
        // Fares fall by 10 towards the current stop and are -1 beyond it: k = 2 gives 200, 190,
        // 180, then -1. The largest, 3180 at k = 300, fits qint16.
        for (int i = 0; i < 150; ++i)
            recs[size_t(k)].fares[size_t(i)] = static_cast<qint16>(i <= k ? 180 + 10 * (k - i) : -1);
    }
    return recs;
}

void BM_LoadFareFile301(benchmark::State& state)
{
    QTemporaryDir dir;
    const QByteArray bytes = encodeFareFile(fullRoute()).bytes;
    QFile f(dir.path() + QStringLiteral("/12.hy3"));
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
        state.SkipWithError("cannot write the fixture");
        return;
    }
    // Closing flushes the buffered bytes before LoadFareFile opens the file by its path.
    f.close();
    FareTable table;
    ConsoleState console;
    for (auto _ : state) {
        const LoadResult r = LoadFareFile(table, console, dir.path(), QStringLiteral("12"), 1);
        if (r.outcome != LoadOutcome::Loaded) {
            state.SkipWithError("load failed");
            return;
        }
        benchmark::DoNotOptimize(table.row(301).Fares[150]);
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_LoadFareFile301)->Unit(benchmark::kMicrosecond);

void BM_ParseFareFile301(benchmark::State& state)
{
    const QByteArray bytes = encodeFareFile(fullRoute()).bytes;
    for (auto _ : state) {
        ParsedFareFile p = parseFareFile(bytes, 1);
        benchmark::DoNotOptimize(p.records.data());
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_ParseFareFile301)->Unit(benchmark::kMicrosecond);

} // namespace
