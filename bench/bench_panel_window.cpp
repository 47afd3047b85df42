// Start-up cost of the panel window and the companion library's filter
// conversion.
#include <QByteArray>
#include <benchmark/benchmark.h>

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
        form.Form_Load();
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

static void BM_Qv3NameFilters(benchmark::State& state)
{
    const QString filter = QStringLiteral("ビットマップ(*.bmp)|*.bmp|GIF画像(*.gif)|*.gif|JPEG画像(*.jpg)|*.jpg||")
                               .replace(QLatin1Char('|'), QChar(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(Qv3NameFilters(filter));
}
BENCHMARK(BM_Qv3NameFilters)->Unit(benchmark::kMicrosecond);
