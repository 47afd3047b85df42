// Stop-name strip: drawing a name, and the CPU a long name costs while it
// scrolls under the real clock.
#include "stopname/ui/ChimeiCtl_B.h"

#include <QEventLoop>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <sys/resource.h>

using namespace velodna;

namespace {

double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void SetChimei(benchmark::State& state, const QString& name)
{
    ChimeiCtl_B ctl;
    ctl.SetChimei(name); // the faces open on first use
    for (auto _ : state) {
        ctl.SetChimei(name);
        benchmark::DoNotOptimize(ctl.stripImage().constBits());
    }
}

void BM_SetChimei_6Cells(benchmark::State& state)
{
    SetChimei(state, QStringLiteral(u"中央公園前駅"));
}
BENCHMARK(BM_SetChimei_6Cells)->Unit(benchmark::kMicrosecond);

void BM_SetChimei_20Cells(benchmark::State& state)
{
    SetChimei(state, QStringLiteral(u"県立総合運動公園（陸上競技場）・市民病院前入口"));
}
BENCHMARK(BM_SetChimei_20Cells)->Unit(benchmark::kMicrosecond);

// The name scrolls in a shown window for 10 s of real time with no pause
// between passes (ScrollStartWait 0) at the demo's Speed of 20, so the whole
// time is spent scrolling. The figure is process CPU time over wall time, as
// a fraction of one core, of a warm process (the faces already open); the X
// server's share is not in it: bench/scrollcpu.sh measures both from outside.
void BM_ScrollCpu10s(benchmark::State& state)
{
    for (auto _ : state) {
        ChimeiCtl_B ctl;
        ctl.setSpeed(20);
        ctl.setScrollStartWait(0);
        ctl.show();
        ctl.SetChimei(QStringLiteral(u"県立総合運動公園（陸上競技場）・市民病院前入口"));
        QEventLoop loop;
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        const double before = cpuSeconds();
        loop.exec();
        const double used = cpuSeconds() - before;
        state.counters["cpu_fraction"] = used / 10.0;
        state.SetIterationTime(10.0);
    }
}
BENCHMARK(BM_ScrollCpu10s)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
