// Start-up cost of the panel window, one stop step's worth of fare writes
// on the shown panel up to the pixels in the window's backing store, and the
// companion library's filter conversion. The steps run offscreen and then on
// X, each against the floor of the same repaints in a bare window.
#include "BenchOnX.h"
#include "StepFloor.h"

#include <QByteArray>
#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include "common/PanelCells.h"

#include "panel/ui/Form1.h"
#include "panel/ui/PanelArt.h"
#include "panel/ui/Z_Degit.h"
#include "reslib/FileFilter.h"

using namespace velodna;

static void BM_BuiltInPanelPicture(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(builtInPanelPicture());
}
BENCHMARK(BM_BuiltInPanelPicture)->Unit(benchmark::kMillisecond);

// Creating the window with its 73 cells, 71 labels and strip, then the load
// step with no other windows attached.
static void BM_Form1CreateAndLoad(benchmark::State& state)
{
    for (auto _ : state) {
        Form1 form;
        form.ResetAllDegit();
        form.placeOnScreen(nullptr);
        form.shapeWindow();
        benchmark::DoNotOptimize(form.picture().constBits());
    }
}
BENCHMARK(BM_Form1CreateAndLoad)->Unit(benchmark::kMillisecond);

// The "apply to all cells" step after a cell's settings dialog: 70 redraws.
static void BM_CopySettingsToAll(benchmark::State& state)
{
    Form1 form;
    for (int i = 1; i <= 70; ++i)
        form.Degit(i)->setValue(i * 10);
    form.Degit(1)->setShift(1);
    form.Degit(1)->setFillZero(3);
    for (auto _ : state)
        form.copySettingsToAll(form.Degit(1));
}
BENCHMARK(BM_CopySettingsToAll)->Unit(benchmark::kMicrosecond);

namespace {

const bench::AlsoOnX onX("PanelStep");

// Fares of stop `row` of a 30-stop route: cell c shows the fare from stop c,
// -1 for the stops not yet passed, as the console writes them.
QVariant routeFare(int row, int c)
{
    return c <= row ? QVariant(170 + 10 * (row - c)) : QVariant(-1);
}

// One step: the writes, then the panel's repaint that the event loop runs,
// which paints into the window's backing store.
template <typename Fare> void runSteps(benchmark::State& state, Fare fare, int stride)
{
    Form1 form;
    form.ResetAllDegit();
    form.placeOnScreen(nullptr);
    form.shapeWindow();
    if (!bench::showExposed(&form)) {
        state.SkipWithError("the panel window was not exposed");
        return;
    }
    int row = 1;
    bench::runAgainstFloor(state, &form, [&] {
        for (int c = 1; c <= kFareCellCount; ++c)
            form.Degit(c)->setValue(fare(row, c));
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        row = row + stride > 30 ? 1 : row + stride;
    });
}

} // namespace

// A stop step on route-like data, panel shown: the fares behind the bus move
// on by one stop, the -1 markers ahead stay as they are.
static void BM_PanelStepRouteLike(benchmark::State& state)
{
    runSteps(state, routeFare, 2);
}
BENCHMARK(BM_PanelStepRouteLike)->Unit(benchmark::kMicrosecond);

// Worst case: every one of the 70 fares changes at every step.
static void BM_PanelStepAllCellsChange(benchmark::State& state)
{
    runSteps(
        state, [](int row, int c) { return QVariant(100 + 10 * row + c); }, 1);
}
BENCHMARK(BM_PanelStepAllCellsChange)->Unit(benchmark::kMicrosecond);

static void BM_Qv3NameFilters(benchmark::State& state)
{
    const QString filter =
        QStringLiteral("ビットマップ(*.bmp)|*.bmp|GIF画像(*.gif)|*.gif|JPEG画像(*.jpg)|*.jpg||")
            .replace(QLatin1Char('|'), QChar(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(Qv3NameFilters(filter));
}
BENCHMARK(BM_Qv3NameFilters)->Unit(benchmark::kMicrosecond);
