// The settings file: the layout alone, and the whole load and save over the
// real windows as start-up and exit run them.
#include <benchmark/benchmark.h>

#include "console/ui/frmCtl.h"
#include "options/SettingsImage.h"
#include "options/ui/frmOption.h"
#include "options/ui/mdlIniIo.h"
#include "panel/ui/Form1.h"

#include <QFile>
#include <QTemporaryDir>

using namespace velodna;

namespace {

// A settings file as a configured installation has it: folders, every sound
// and a plug-in named with Japanese paths.
SettingsImage typicalImage()
{
    SettingsImage img;
    const QString base = QStringLiteral("C:/バス/運賃表示器/データ/");
    img.options.Text2 = {base + QStringLiteral("運賃"), base + QStringLiteral("放送")};
    for (int i : {0, 1, 3, 4, 5, 6, 7, 8, 9, 10})
        img.options.txtSelectSound[i] = base + QStringLiteral("音/サウンド%1.wav").arg(i);
    img.options.txtSeiriPlgDir = base + QStringLiteral("整理券.4SP");
    img.options.Label10 = QStringLiteral("2009/03/05");
    for (int i = 0; i < kFareCellCount; ++i)
        img.cells[i] = {1, 1, 2};
    return img;
}

} // namespace

static void BM_EncodeSettings(benchmark::State& state)
{
    const SettingsImage img = typicalImage();
    for (auto _ : state)
        benchmark::DoNotOptimize(encodeSettings(img));
}
BENCHMARK(BM_EncodeSettings);

static void BM_DecodeSettings(benchmark::State& state)
{
    const QByteArray bytes = encodeSettings(typicalImage());
    for (auto _ : state)
        benchmark::DoNotOptimize(decodeSettings(bytes));
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_DecodeSettings);

// The windows without the program around them, so LoadIni ends without the
// options' apply step; SaveIni includes the atomic rename.
static void BM_LoadAndSaveIni(benchmark::State& state)
{
    QTemporaryDir dir;
    IniEnvironment saved = iniEnvironment();
    iniEnvironment() = {dir.path(), dir.path(), QStringLiteral("VelodnaDar4"), [](const QString&) {}};
    {
        QFile f(settingsFileName(dir.path(), QStringLiteral("VelodnaDar4")));
        f.open(QIODevice::WriteOnly);
        f.write(encodeSettings(typicalImage()));
    }
    Form1 panel;
    frmOption options;
    frmCtl console(&panel, &options, nullptr);
    const bool save = state.range(0) == 1;
    for (auto _ : state) {
        if (save)
            SaveIni(panel, options, linkConsole(console));
        else
            applySettings(LoadIni(), panel, options, linkConsole(console), {});
    }
    iniEnvironment() = saved;
}
BENCHMARK(BM_LoadAndSaveIni)->Arg(0)->Arg(1)->ArgName("save")->Unit(benchmark::kMicrosecond);
