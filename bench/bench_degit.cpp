// Digit cell drawing: one cell per size class, the bare renderer, and a whole
// panel's worth of 70 cells receiving a new fare each.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWidget>
#include <memory>
#include <vector>

#include "panel/DegitRenderer.h"
#include "panel/DegitText.h"
#include "panel/ui/Z_Degit.h"

using namespace velodna;

// Times digit drawing at three levels: through one cell widget, through the renderer writing
// straight into an image, and through a grid of cell widgets. The widget benchmarks show their
// host and process events before timing starts. Their loops never run the event loop, so repaints
// left queued there are not counted.
static void BM_CellSetValue(benchmark::State& state)
{
    QWidget host;
    auto* cell = new Z_Degit(&host);
    cell->setDegitSize(static_cast<qint16>(state.range(0)));
    host.show();
    QApplication::processEvents();
    int fare = 100;
    for (auto _ : state) {
        cell->setValue(fare);
        // Runs 100, 110 and so on to 990, then back to 100, so no call repeats the previous value.
        fare = fare == 990 ? 100 : fare + 10;
    }
    benchmark::DoNotOptimize(cell->surface().constBits());
}
BENCHMARK(BM_CellSetValue)->DenseRange(0, 3)->ArgName("DegitSize");

static void BM_DrawDegit(benchmark::State& state)
{
    DegitLook look;
    look.degitSize = static_cast<qint16>(state.range(0));
    const DegitSizeClass cls = degitSizeClass(look.degitSize);
    // Four pitches wide to match the 4 passed to DrawDegit; each iteration draws over the same
    // image.
    QImage surface(cls.pitchPx() * 4, cls.heightPx(), QImage::Format_RGB32);
    const QString shown = shownText(1230, {4, 0, 0, 0});
    for (auto _ : state)
        DrawDegit(surface, shown, 4, 0x00808080, 0x00969696, 0x0072D2F8, look);
    benchmark::DoNotOptimize(surface.constBits());
}
BENCHMARK(BM_DrawDegit)->DenseRange(0, 3)->ArgName("DegitSize");

// What a stop step costs the panel: every fare cell set once.
static void BM_Panel70Cells(benchmark::State& state)
{
    QWidget host;
    host.resize(13 * 4 * 10, 20 * 7 * 2);
    std::vector<Z_Degit*> cells;
    for (int i = 0; i < 70; ++i) {
        auto* c = new Z_Degit(&host);
        c->move((i % 10) * 52, (i / 10) * 40);
        cells.push_back(c);
    }
    host.show();
    QApplication::processEvents();
    int step = 0;
    for (auto _ : state) {
        // Cell 0 gets -1 at each step. The others cycle through 150 to 640: cell 1 goes 160, 170,
        // while cell 49 goes 640, 150.
        for (int i = 0; i < 70; ++i)
            cells[i]->setValue(i == 0 ? QVariant(-1) : QVariant(150 + 10 * ((i + step) % 50)));
        ++step;
    }
    state.SetItemsProcessed(state.iterations() * 70);
}
BENCHMARK(BM_Panel70Cells)->Unit(benchmark::kMicrosecond);
