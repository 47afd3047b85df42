// How long the passengers wait for an announcement: from the tape's forward
// step to the moment the mixer first puts a sample of speech (above -42 dBFS)
// into the device buffer, seen by a post-mix hook. A real device adds its
// own queue on top (one 256-frame buffer, 5.8 ms). The sentence is
// "次は、市役所前です。", about two seconds of speech.
//
// Arguments: warm (a synthesiser started in advance), first clause apart,
// sample rate (0: the voice's own 48 kHz).
#include "reslib/Cp932.h"
#include "sound/AnnouncementTape.h"
#include "sound/OpenJTalkEngine.h"
#include "sound/SdlAudioDevice.h"
#include "sound/SdlSpeechOutput.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <vector>

using namespace velodna;

namespace {

using Steady = std::chrono::steady_clock;

// Set by the benchmark just before the tape steps and cleared by the hook at its first hit, so one
// arming yields at most one stamp.
std::atomic<bool> g_armed{false};
// Steady-clock ticks of the first loud sample; 0 means none has been heard yet.
std::atomic<Steady::rep> g_firstSample{0};

void noticeFirstSpeech(void*, const unsigned char* stream, int len)
{
    if (!g_armed.load())
        return;
    const auto* s = reinterpret_cast<const Sint16*>(stream);
    // len counts bytes and a sample takes two, so a len of 1024 means 512 samples, whatever the
    // channel.
    for (int i = 0; i < len / 2; ++i) {
        // 256 of 32768 is 1/128, about -42.1 dBFS; a sample of 256 does not count, 257 does.
        if (std::abs(int(s[i])) > 256) {
            // The stamp is the time of the hook's call, wherever in the buffer the sample lies. It
            // is stored before the disarming, so a cleared flag implies a stamp.
            g_firstSample.store(Steady::now().time_since_epoch().count());
            g_armed.store(false);
            return;
        }
    }
}

struct NoView final : TapeView {
    void setTapeGroupEnabled(bool) override {}
    void setTapeGroupCaption(const QString&) override {}
    void setTapeButtonsEnabled(bool) override {}
};

struct NoSound final : SoundPlayer {
    void PlayOnChannel(const QString&, const QString&, qint16, qint16) override {}
    void CloseAllChannels() override {}
};

// Waits while still running the Qt event loop, which a plain sleep would block.
void spin(std::chrono::milliseconds d)
{
    const auto until = Steady::now() + d;
    while (Steady::now() < until)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
}

void BM_TapeForwardToFirstSpokenSample(benchmark::State& state)
{
    const QString voices = QStringLiteral(VELODNA_SOURCE_DIR "/data/voices");
    QTemporaryDir dir;
    OpenJTalkEngine::Config config;
    config.voiceFolders = {voices};
    config.settingsPath = dir.filePath(QStringLiteral("voice.ini"));
    config.keepWarm = state.range(0) != 0;
    config.firstClauseApart = state.range(1) != 0;
    config.sampleRate = int(state.range(2));
    auto engineOwned = std::make_unique<OpenJTalkEngine>(config, std::make_unique<SdlSpeechOutput>());
    if (!sdlaudio::ensureOpen()) {
        state.SkipWithError("no audio device, not even the dummy one");
        return;
    }

    OptionSet options;
    NoSound sound;
    NoView view;
    // Declared after sound, options and view so that it is destroyed before them; the lambda reads
    // options by reference.
    AnnouncementTape tape(
        sound, [&]() -> const OptionSet& { return options; }, view, std::move(engineOwned));
    tape.StartVoiceEngine();
    if (tape.VoiceAvailable() != -1) {
        state.SkipWithError("open_jtalk, its dictionary or the voices are missing");
        return;
    }
    {
        // The inner block closes the file, and so flushes it, before the tape loads it.
        QFile f(dir.filePath(QStringLiteral("1tp.csv")));
        f.open(QIODevice::WriteOnly);
        f.write(toCp932(QString::fromUtf8("次は、市役所前です。,0,0\r\n")));
    }
    sdlaudio::setMixObserver(noticeFirstSpeech, nullptr);
    int missed = 0;
    std::vector<double> latencies;
    for (auto _ : state) {
        tape.LoadTape(dir.path(), QStringLiteral("1"));
        spin(std::chrono::milliseconds(400)); // the standby synthesiser is ready
        // Cleared before arming: the other way round, a stamp from the hook could be wiped and the
        // round would wait out its five seconds.
        g_firstSample.store(0);
        g_armed.store(true);
        const auto start = Steady::now();
        tape.TapeForward();
        while (g_firstSample.load() == 0 && Steady::now() - start < std::chrono::seconds(5))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        if (g_firstSample.load() == 0)
            ++missed;
        // A round that timed out enters the figures at about 5000 ms.
        const auto first =
            g_firstSample.load() ? Steady::time_point(Steady::duration(g_firstSample.load())) : Steady::now();
        const double seconds = std::chrono::duration<double>(first - start).count();
        latencies.push_back(seconds * 1000);
        state.SetIterationTime(seconds);
        // Cuts off the rest of the sentence, which could otherwise trip the hook in the next
        // round.
        tape.StopSpeech();
    }
    sdlaudio::setMixObserver(nullptr, nullptr);
    if (!latencies.empty()) {
        std::sort(latencies.begin(), latencies.end());
        // With 30 sorted rounds this is index 15, the p90 index 27 and the maximum index 29.
        state.counters["p50_ms"] = latencies[latencies.size() / 2];
        state.counters["p90_ms"] = latencies[latencies.size() * 9 / 10];
        state.counters["max_ms"] = latencies.back();
    }
    // One silent round is enough to mark the whole run as failed.
    if (missed)
        state.SkipWithError("no speech reached the output");
    state.SetLabel(SDL_GetCurrentAudioDriver() ? SDL_GetCurrentAudioDriver() : "?");
}
// Each Args triple follows the order of ArgNames, read back as range(0) to range(2). Manual time
// keeps the 400 ms wait and the loading out of the result.
BENCHMARK(BM_TapeForwardToFirstSpokenSample)
    ->ArgNames({"warm", "clause", "rate"})
    ->Args({1, 1, 24000})
    ->Args({0, 1, 24000})
    ->Args({1, 0, 24000})
    ->Args({0, 0, 24000})
    ->Args({0, 0, 0})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);

} // namespace
