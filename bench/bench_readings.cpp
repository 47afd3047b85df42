// Reading overrides: reading a file at the size limit, and rewriting one
// announcement with a large table, which happens before every speech.
#include <benchmark/benchmark.h>

#include "sound/ReadingOverrides.h"

using namespace velodna;

namespace {

// Stop names of the form 北山<n>丁目, all sharing their first characters, so
// every position of a matching text walks deep into the table.
QByteArray fileOf(int entries)
{
    QByteArray bytes;
    for (int n = 0; n < entries; ++n)
        bytes += QStringLiteral("北山台%1丁目=キタヤマダイ%1チョーメ\n").arg(n).toUtf8();
    return bytes;
}

const QString kAnnouncement = QString::fromUtf8(
    "次は、北山台123丁目です。北山台ニュータウン、北山台中央へお越しの方は、こちらでお降りください。");

} // namespace

static void BM_ParseReadings(benchmark::State& state)
{
    const QByteArray bytes = fileOf(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(parseReadingOverrides(bytes));
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
// 18000 such entries come close to the 1 MiB limit.
BENCHMARK(BM_ParseReadings)->Arg(300)->Arg(18000)->Unit(benchmark::kMillisecond);

static void BM_ApplyReadings(benchmark::State& state)
{
    const ReadingOverrides o = parseReadingOverrides(fileOf(int(state.range(0)))).overrides;
    for (auto _ : state)
        benchmark::DoNotOptimize(o.apply(kAnnouncement));
}
BENCHMARK(BM_ApplyReadings)->Arg(0)->Arg(300)->Arg(18000)->Unit(benchmark::kMicrosecond);
