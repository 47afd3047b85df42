// One display update: 70 fare cells written and the stop name drawn, on the
// real panel and console widgets, offscreen and then on X, each against the
// floor of the same repaints in a bare window (StepFloor.h).
#include "BenchOnX.h"
#include "StepFloor.h"
#include "console/ui/frmCtl.h"
#include "options/ui/frmOption.h"
#include "panel/ui/Form1.h"
#include "sound/SoundPlayer.h"

#include <benchmark/benchmark.h>

using namespace velodna;

namespace {

struct Rig {
    RecordingSoundPlayer sound;
    Form1 panel;
    frmOption options;
    frmCtl console{&panel, &options, &sound};

    Rig(const QString& longName, bool shown)
    {
        FareTable& t = console.table();
        for (int r = 1; r <= 30; ++r) {
            t.SetFareData(r, 1, r % 2 ? QStringLiteral("市役所前") : longName);
            t.SetFareData(r, 2, r);
            for (int c = 3; c <= 152; ++c)
                t.SetFareData(r, c, c - 2 <= r ? 170 + 10 * (r - (c - 2)) : -1);
        }
        console.state().SectionNo = 1;
        console.state().StopCount = 30;
        // Hidden, the panel skips its repaint: the difference between the
        // two runs is what painting the changed cells on screen costs.
        if (shown)
            bench::showExposed(&panel);
    }
};

const bench::AlsoOnX onX("DispData");

void BM_DispDataOneRow(benchmark::State& state)
{
    Rig rig(QStringLiteral("県立総合医療センター前"), state.range(1) != 0);
    // long_names 1 visits every row, half of them with a name that scrolls.
    const bool longNames = state.range(0) != 0;
    int n = 1;
    bench::runAgainstFloor(state, &rig.panel, [&] {
        rig.console.DispData(n);
        n = longNames ? (n % 30) + 1 : (n + 2 > 30 ? 1 : n + 2); // odd rows carry the short name
    });
}
BENCHMARK(BM_DispDataOneRow)
    ->ArgsProduct({{0, 1}, {1, 0}})
    ->ArgNames({"long_names", "shown"})
    ->Unit(benchmark::kMicrosecond);

// Worst case: every one of the 70 cells shows a different fare at every stop.
void BM_DispDataAllCellsChange(benchmark::State& state)
{
    Rig rig(QStringLiteral("市役所前"), true);
    FareTable& t = rig.console.table();
    for (int r = 1; r <= 30; ++r)
        for (int c = 3; c <= 152; ++c)
            t.SetFareData(r, c, 100 + 10 * r + (c - 2));
    int n = 1;
    bench::runAgainstFloor(state, &rig.panel, [&] {
        rig.console.DispData(n);
        n = (n % 30) + 1;
    });
}
BENCHMARK(BM_DispDataAllCellsChange)->Unit(benchmark::kMicrosecond);

} // namespace
