// A route run rendered for a video: route 12 of the demo, its 28 stops at
// 30 frames a second and the default 5 s dwell, into a sink that takes the
// frames and samples and keeps nothing, so the figure is the run's own
// rendering and mixing, without an encoder. Against the floor of the same
// number of frames each drawn afresh from the panel.
#include "app/VideoExport.h"
#include "options/ui/mdlIniIo.h"
#include "panel/ui/Form1.h"
#include "panel/ui/PanelImage.h"
#include "sound/AudioModule.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>
#include <benchmark/benchmark.h>

using namespace velodna;

namespace {

class NullSink final : public VideoSink {
  public:
    bool addFrame(const QImage& frame) override
    {
        benchmark::DoNotOptimize(frame.constBits());
        ++frames;
        return true;
    }
    bool addAudio(const float* interleaved, qint64 count) override
    {
        benchmark::DoNotOptimize(interleaved);
        samples += count;
        return true;
    }
    bool finish() override { return true; }
    void cancel() override {}
    QString error() const override { return {}; }
    qint64 frames = 0;
    qint64 samples = 0;
};

void BM_VideoRunRoute12(benchmark::State& state)
{
    QTemporaryDir dir;
    const IniEnvironment saved = iniEnvironment();
    iniEnvironment().exeFolder = dir.path();
    iniEnvironment().fallbackFolder = dir.path();
    VideoExportRequest r;
    r.route = QStringLiteral("12");
    r.fareFolder = QStringLiteral(VELODNA_SOURCE_DIR "/data/demo");
    r.fareFolderGiven = true;
    r.scale = int(state.range(0));
    qint64 videoMs = 0;
    qint64 frames = 0;
    QElapsedTimer wall;
    wall.start();
    for (auto _ : state) {
        NullSink sink;
        QString err;
        QTextStream stream(&err);
        VideoRunReport report;
        if (exportVideo(r, sink, stream, {}, nullptr, &report) != 0) {
            state.SkipWithError(err.toStdString().c_str());
            break;
        }
        videoMs = report.lengthMs;
        frames = sink.frames;
    }
    iniEnvironment() = saved;
    const double runMs =
        double(wall.elapsed()) / double(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["video_s"] = double(videoMs) / 1000;
    state.counters["frames"] = double(frames);
    state.counters["x_real_time"] = double(videoMs) / runMs;
    state.counters["ms_per_stop"] = runMs / 28;
}
BENCHMARK(BM_VideoRunRoute12)->Arg(1)->Arg(2)->ArgName("scale")->Unit(benchmark::kMillisecond)->Iterations(3);

// The floor: the panel drawn into a new picture for every frame of the run.
void BM_FloorEveryFrameDrawn(benchmark::State& state)
{
    Form1 panel;
    const int frames = int(state.range(0));
    for (auto _ : state)
        for (int i = 0; i < frames; ++i)
            benchmark::DoNotOptimize(renderPanelImage(panel).constBits());
}
BENCHMARK(BM_FloorEveryFrameDrawn)
    ->Arg(4290)
    ->ArgName("frames")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace
