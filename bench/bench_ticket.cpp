// One ticket of the demo barcode plug-in: drawn from the parsed plug-in, and
// through the console's call, which finds the plug-in in its cache.
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "console/ui/frmCtl.h"
#include "options/ui/frmOption.h"
#include "panel/ui/Form1.h"
#include "reslib/Cp932.h"
#include "reslib/TicketPlugin.h"
#include "reslib/ui/QVP4Res.h"
#include "sound/SoundPlayer.h"

#include <algorithm>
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

// The costliest plug-in the reader takes, built here so that it follows the
// limits wherever they move: a ticket of the largest size, the most text
// elements sharing the most characters a ticket may hold, each text
// right-aligned in bold at the largest size, in alternating scripts (Han,
// Arabic, Devanagari, Greek: every change of script is a new run to shape
// and a new font to find, the slowest text per character we found), every
// barcode filling the whole ticket, and the remaining elements as the widest
// lines across the whole ticket, the costliest of the other kinds (a wide
// frame costs a third of such a line).
//   texts: how many text elements share the characters.
QByteArray worstPlugin(int texts)
{
    const QString mixed = QStringLiteral("漢بकΩ");
    const auto run = [&](int chars) {
        QString s;
        while (s.size() < chars)
            s += mixed;
        return s.left(chars);
    };
    const int side = kTicketPluginMaxPreviewSide;
    QByteArray f = "VELODNA-4SP 1\n";
    f += QStringLiteral("size %1 %1\n").arg(side).toUtf8();
    f += "prints date=1 time=1 route=1 stop=1 barcode=1\n"
         "barcodes count=8 highest-route=9999 method=2 stops=0-999\n"
         "companies switch=1\n";
    for (int c = 0; c < kTicketPluginMaxCompanies; ++c)
        f +=
            "company \"" + run(kTicketPlaceholderMaxChars - 1).toUtf8() + QByteArray::number(c % 10) + "\"\n";
    // Each text: {company} and {stop} at their longest where they fit, the
    // rest literal; the placeholders' values are as slow as the literal.
    const int perText = std::min(kTicketPluginMaxTextChars, kTicketPluginMaxTotalTextChars / texts);
    const bool withFields = perText >= 2 * kTicketPlaceholderMaxChars;
    const QString body =
        withFields ? QStringLiteral("{company}{stop}") + run(perText - 2 * kTicketPlaceholderMaxChars)
                   : run(perText);
    for (int t = 0; t < texts; ++t)
        f += QStringLiteral("text 0 0 %1 %1 \"%2\" size=%3 bold align=right colour=#102030\n")
                 .arg(side)
                 .arg(body)
                 .arg(kTicketPluginMaxFontPixels)
                 .toUtf8();
    for (int b = 0; b < kTicketPluginMaxBarcodeElements; ++b)
        f += QStringLiteral("barcode 0 0 %1 %1 direction=%2\n").arg(side).arg(b % 2).toUtf8();
    for (int e = texts + kTicketPluginMaxBarcodeElements; e < kTicketPluginMaxElements; ++e)
        f += QStringLiteral("line -1000 -1000 2000 %1 width=50\n").arg(2000 - e).toUtf8();
    return f;
}

// A stop name far longer than a ticket shows, in the same mixed scripts.
TicketFields worstFields(int stop)
{
    TicketFields f = fieldsAt(stop);
    f.stopName = QString(QStringLiteral("漢بकΩ")).repeated(250) + QString::number(stop);
    f.route = 1234;
    f.companyIndex = stop % kTicketPluginMaxCompanies;
    return f;
}

// The worst file the reader takes must draw in at most 20 ms.
void BM_DrawWorstTicket(benchmark::State& state)
{
    const TicketPluginRead read = parseTicketPlugin(worstPlugin(int(state.range(0))));
    if (const auto* e = std::get_if<TicketPluginError>(&read)) {
        state.SkipWithError(QStringLiteral("the worst plug-in is refused: %1:%2: %3")
                                .arg(e->line)
                                .arg(e->field, e->message)
                                .toUtf8()
                                .constData());
        return;
    }
    const TicketPlugin& plugin = std::get<TicketPlugin>(read);
    QImage img(plugin.info.previewWidth, plugin.info.previewHeight, QImage::Format_RGB32);
    int stop = 1;
    for (auto _ : state) {
        drawTicket(plugin, worstFields(stop), &img);
        benchmark::DoNotOptimize(img.constBits());
        stop = stop % 30 + 1;
    }
}
BENCHMARK(BM_DrawWorstTicket)
    ->Arg(kTicketPluginMaxTextElements)
    ->Arg(kTicketPluginMaxTotalTextChars / kTicketPluginMaxTextChars)
    ->ArgName("texts")
    ->Unit(benchmark::kMillisecond);

// Reading the plug-in from its file, which the cache saves on every step.
void BM_ReadTicketPlugin(benchmark::State& state)
{
    for (auto _ : state) {
        TicketPluginRead read = readTicketPluginFile(kPlugin);
        benchmark::DoNotOptimize(read);
    }
}
BENCHMARK(BM_ReadTicketPlugin)->Unit(benchmark::kMicrosecond);

// The console's whole step with the preview off, on with the demo plug-in,
// and on with the worst plug-in the reader takes: the difference is what the
// ticket adds to every stop. The panel stays hidden so that its repaint does
// not drown the difference.
void BM_DispDataPreview(benchmark::State& state)
{
    QTemporaryDir dir;
    QString plugin = kPlugin;
    if (state.range(0) == 2) {
        plugin = dir.filePath(QStringLiteral("worst.4SP"));
        QFile f(plugin);
        if (!f.open(QIODevice::WriteOnly) || f.write(worstPlugin(kTicketPluginMaxTextElements)) < 0) {
            state.SkipWithError("cannot write the worst plug-in");
            return;
        }
    }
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
    o.txtSeiriPlgDir = plugin;
    options.setOptions(o);
    options.resizePreview = [&console](const QSize& size) { console.setPreviewSize(size); };
    options.companyList = [&console]() -> QComboBox* { return console.Combo1; };
    // As the options dialog does when the plug-in is chosen: the preview
    // takes the plug-in's size and the company list its names.
    if (state.range(0) != 0 && options.SetPlgin(plugin) == 0) {
        state.SkipWithError("the plug-in is refused");
        return;
    }
    int n = 1;
    for (auto _ : state) {
        console.DispData(n);
        n = n % 30 + 1;
    }
}
BENCHMARK(BM_DispDataPreview)->Arg(0)->Arg(1)->Arg(2)->ArgName("preview")->Unit(benchmark::kMicrosecond);

} // namespace
