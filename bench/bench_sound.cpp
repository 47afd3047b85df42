// How long a key press waits for its click: from PlayOnChannel to the moment
// the mixer first puts a non-zero sample of it into the device buffer, seen
// by a post-mix hook. A real device adds its own queue on top (one 512-frame
// buffer, 11.6 ms, with the buffer size we ask for).
#include "sound/SdlMediaBackend.h"
#include "sound/SoundChannels.h"

#include <QRandomGenerator>
#include <QThread>
#include <SDL.h>
#include <SDL_mixer.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>

using namespace velodna;

namespace {

using Steady = std::chrono::steady_clock;

std::atomic<bool> g_armed{false};
std::atomic<Steady::rep> g_firstSample{0};

void noticeFirstSample(void*, Uint8* stream, int len)
{
    if (!g_armed.load())
        return;
    const auto* s = reinterpret_cast<const Sint16*>(stream);
    for (int i = 0; i < len / 2; ++i) {
        if (s[i] != 0) {
            g_firstSample.store(Steady::now().time_since_epoch().count());
            g_armed.store(false);
            return;
        }
    }
}

QString demoSound(const char* name)
{
    return QStringLiteral(VELODNA_SOURCE_DIR "/data/demo/sounds/") + QString::fromLatin1(name);
}

void BM_KeyClickToFirstSample(benchmark::State& state)
{
    SdlMediaBackend media;
    SoundChannels channels(media);
    if (!sdlaudio::ensureOpen()) {
        state.SkipWithError("no audio device, not even the dummy one");
        return;
    }
    Mix_SetPostMix(noticeFirstSample, nullptr);
    const QString click = demoSound("click.wav");
    double worst = 0;
    for (auto _ : state) {
        channels.CloseAllChannels();
        // A pause that is not a whole number of mixer periods, so the presses
        // fall at every point of the mixer's cycle.
        QThread::usleep(30000 + static_cast<unsigned long>(QRandomGenerator::global()->bounded(12000)));
        g_firstSample.store(0);
        g_armed.store(true);
        const auto start = Steady::now();
        channels.PlayOnChannel(click, QStringLiteral("S1"), 0, 0);
        while (g_firstSample.load() == 0 && Steady::now() - start < std::chrono::seconds(1))
            QThread::usleep(100);
        const auto first = Steady::time_point(Steady::duration(g_firstSample.load()));
        const double seconds = std::chrono::duration<double>(first - start).count();
        worst = std::max(worst, seconds);
        state.SetIterationTime(seconds);
    }
    state.counters["worst_ms"] = worst * 1000;
    Mix_SetPostMix(nullptr, nullptr);
    state.SetLabel(SDL_GetCurrentAudioDriver() ? SDL_GetCurrentAudioDriver() : "?");
}
BENCHMARK(BM_KeyClickToFirstSample)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

// The part of that wait spent decoding the file when the channel opens it.
void BM_OpenSound(benchmark::State& state, const char* name, MediaKind kind)
{
    SdlMediaBackend media;
    const QString path = demoSound(name);
    for (auto _ : state) {
        if (media.open(QStringLiteral("benchS1"), path, kind) != 0)
            state.SkipWithError("open failed");
    }
}
BENCHMARK_CAPTURE(BM_OpenSound, click_wav, "click.wav", MediaKind::Wave)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenSound, chime_wav, "chime.wav", MediaKind::Wave)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenSound, fanfare_mp3, "fanfare.mp3", MediaKind::Mpeg)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenSound, doorchime_mid, "doorchime.mid", MediaKind::Sequencer)
    ->Unit(benchmark::kMillisecond);

} // namespace
