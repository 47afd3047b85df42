// One ticket of the demo barcode plug-in: drawn from the parsed plug-in, and
// through the console's call, which finds the plug-in in its cache.
#include <QImage>

#include "console/ui/frmCtl.h"
#include "options/ui/frmOption.h"
#include "panel/ui/Form1.h"
#include "reslib/Cp932.h"
#include "reslib/TicketPlugin.h"
#include "reslib/ui/QVP4Res.h"
#include "sound/SoundPlayer.h"

#include <benchmark/benchmark.h>

using namespace velodna;

namespace {

const QString kPlugin = QStringLiteral(VELODNA_SOURCE_DIR "/data/demo/plugins/nw7.4SP");

TicketFields fieldsAt(int stop)
{
    TicketFields f;
    f.stopName = stop % 2 ? QStringLiteral("市役所前") : QStringLiteral("県立総合医療センター前");
    f.date = QStringLiteral("2026/04/01");
    f.time = QStringLiteral("09:05:00");
    f.route = 12;
    f.ticketNo = static_cast<qint16>(stop);
    f.row = static_cast<qint16>(stop);
    f.companyIndex = 0;
    return f;
}

// The demo plug-in read, or the benchmark skipped with the reason.
const TicketPlugin* demoPlugin(const TicketPluginRead& read, benchmark::State& state)
{
    const auto* plugin = std::get_if<TicketPlugin>(&read);
    if (!plugin)
        state.SkipWithError("the demo plug-in does not read");
    return plugin;
}

void BM_DrawTicket(benchmark::State& state)
{
    TicketPluginRead read = readTicketPluginFile(kPlugin);
    const TicketPlugin* plugin = demoPlugin(read, state);
    if (!plugin)
        return;
    QImage img(plugin->info.previewWidth, plugin->info.previewHeight, QImage::Format_RGB32);
    int stop = 1;
    for (auto _ : state) {
        drawTicket(*plugin, fieldsAt(stop), &img);
        benchmark::DoNotOptimize(img.constBits());
        stop = stop % 30 + 1;
    }
}
BENCHMARK(BM_DrawTicket)->Unit(benchmark::kMicrosecond);

// What the console's step pays: the cache's file check, the CP932 texts
// decoded, the ticket drawn.
void BM_DrawSeiriken(benchmark::State& state)
{
    TicketPluginRead read = readTicketPluginFile(kPlugin);
    const TicketPlugin* plugin = demoPlugin(read, state);
    if (!plugin)
        return;
    QImage img(plugin->info.previewWidth, plugin->info.previewHeight, QImage::Format_RGB32);
    const QByteArray names[] = {toCp932(fieldsAt(1).stopName), toCp932(fieldsAt(2).stopName)};
    const QByteArray date = toCp932(QStringLiteral("2026/04/01"));
    const QByteArray time = toCp932(QStringLiteral("09:05:00"));
    int stop = 1;
    for (auto _ : state) {
        QV4_DrawSeiriken(kPlugin, &img, names[stop % 2], date, time, 12, static_cast<qint16>(stop),
                         static_cast<qint16>(stop), 0);
        benchmark::DoNotOptimize(img.constBits());
        stop = stop % 30 + 1;
    }
}
BENCHMARK(BM_DrawSeiriken)->Unit(benchmark::kMicrosecond);

// Reading the plug-in from its file, which the cache saves on every step.
void BM_ReadTicketPlugin(benchmark::State& state)
{
    for (auto _ : state) {
        TicketPluginRead read = readTicketPluginFile(kPlugin);
        benchmark::DoNotOptimize(read);
    }
}
BENCHMARK(BM_ReadTicketPlugin)->Unit(benchmark::kMicrosecond);

// The console's whole step with the preview off and on: the difference is
// what the ticket adds to every stop. The panel stays hidden so that its
// repaint does not drown the difference.
void BM_DispDataPreview(benchmark::State& state)
{
    RecordingSoundPlayer sound;
    Form1 panel;
    frmOption options;
    frmCtl console{&panel, &options, &sound};
    FareTable& t = console.table();
    for (int r = 1; r <= 30; ++r) {
        t.SetFareData(r, 1, fieldsAt(r).stopName);
        t.SetFareData(r, 2, r);
        for (int c = 3; c <= 152; ++c)
            t.SetFareData(r, c, c - 2 <= r ? 170 + 10 * (r - (c - 2)) : -1);
    }
    console.state().SectionNo = 1;
    console.state().StopCount = 30;
    console.state().RouteText = QStringLiteral("12");
    OptionSet o = options.options();
    o.chkUseSeiriPrev = state.range(0) != 0 ? 1 : 0;
    o.txtSeiriPlgDir = kPlugin;
    options.setOptions(o);
    int n = 1;
    for (auto _ : state) {
        console.DispData(n);
        n = n % 30 + 1;
    }
}
BENCHMARK(BM_DispDataPreview)->Arg(0)->Arg(1)->ArgName("preview")->Unit(benchmark::kMicrosecond);

} // namespace
