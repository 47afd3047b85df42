// The start-up sweep of the temporary folder for speech folders that earlier
// versions left behind: what every start pays (a temporary folder with
// nothing of ours), and the one start that finds a thousand leftovers.
#include "sound/StaleSpeechFolders.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <optional>

using namespace velodna;

namespace {

void fill(const QDir& dir, int unrelated, int leftovers)
{
    for (int i = 0; i < unrelated; ++i)
        dir.mkdir(QStringLiteral("other-%1").arg(i));
    for (int i = 0; i < leftovers; ++i) {
        const QString name = QStringLiteral("velodna-speech-%1").arg(i, 6, 10, QLatin1Char('0'));
        dir.mkdir(name);
        QFile f(dir.filePath(name + QStringLiteral("/clip-1.wav")));
        (void)f.open(QIODevice::WriteOnly);
    }
}

void BM_SweepWithNothingOfOurs(benchmark::State& state)
{
    QTemporaryDir temp;
    fill(QDir(temp.path()), int(state.range(0)), 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(removeStaleSpeechFolders(temp.path()));
}
BENCHMARK(BM_SweepWithNothingOfOurs)->ArgName("entries")->Arg(200)->Unit(benchmark::kMicrosecond);

void BM_SweepLeftovers(benchmark::State& state)
{
    std::optional<QTemporaryDir> temp;
    for (auto _ : state) {
        state.PauseTiming();
        temp.reset(); // its removal is not what is measured
        temp.emplace();
        fill(QDir(temp->path()), 200, int(state.range(0)));
        state.ResumeTiming();
        const StaleFolderSweep sweep = removeStaleSpeechFolders(temp->path());
        if (sweep.removed.size() != state.range(0))
            state.SkipWithError("not every leftover was removed");
    }
}
BENCHMARK(BM_SweepLeftovers)
    ->ArgName("leftovers")
    ->Arg(1)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

} // namespace
