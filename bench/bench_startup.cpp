// Start-up to the first frame: the whole load step of the program (panel,
// options dialog, console, sound channels, voice engine, settings file) and
// the first paint of the panel, offscreen.
#include "app/Application.h"
#include "options/ui/mdlIniIo.h"
#include "panel/ui/Form1.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>
#include <sys/resource.h>

using namespace velodna;

namespace {

void BM_StartToFirstFrame(benchmark::State& state)
{
    QTemporaryDir dir;
    const IniEnvironment saved = iniEnvironment();
    iniEnvironment().exeFolder = dir.path();
    iniEnvironment().fallbackFolder = dir.path();
    for (auto _ : state) {
        auto app = std::make_unique<Application>();
        app->start();
        app->panel()->repaint();
        QCoreApplication::processEvents();
        state.PauseTiming();
        app.reset(); // tear-down is not start-up
        state.ResumeTiming();
    }
    iniEnvironment() = saved;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["max_rss_MiB"] = double(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_StartToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
