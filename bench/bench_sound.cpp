// How long a key press waits for its sound: from the key event on the console
// (the "系統" key, "/", as the keyboard delivers it through the console's
// shortcut to the button's click) to the moment SDL's audio callback hands the
// first non-zero samples of that sound to the device. The mixer runs in that
// callback and its observer sees each buffer as the callback returns it, so
// the end point is where the device takes the samples, not where a mixer
// fills a buffer of its own. The floor is one device buffer (256 frames,
// 5.8 ms at 44.1 kHz): the least any press waits on a running device, and
// what a real device plays before the sound is heard.
#include "console/ui/frmCtl.h"
#include "options/ui/frmOption.h"
#include "panel/ui/Form1.h"
#include "sound/SdlAudioDevice.h"
#include "sound/SdlMediaBackend.h"
#include "sound/SoundChannels.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <ctime>
#include <vector>

using namespace velodna;

namespace {

using Steady = std::chrono::steady_clock;

std::atomic<bool> g_armed{false};
std::atomic<Steady::rep> g_firstSample{0};

void noticeFirstSample(void*, const unsigned char* stream, int len)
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

void writeSilentWave(const QString& path, int seconds)
{
    constexpr quint32 kRate = 44100;
    const quint32 data = kRate * 4 * quint32(seconds);
    QByteArray b("RIFF");
    const auto le32 = [&b](quint32 v) {
        for (int i = 0; i < 4; ++i)
            b += char((v >> (8 * i)) & 0xFF);
    };
    const auto le16 = [&b](quint16 v) {
        b += char(v & 0xFF);
        b += char(v >> 8);
    };
    le32(36 + data);
    b += "WAVEfmt ";
    le32(16);
    le16(1);
    le16(2);
    le32(kRate);
    le32(kRate * 4);
    le16(4);
    le16(16);
    b += "data";
    le32(data);
    b += QByteArray(int(data), '\0');
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(b);
}

// prepared: the file was decoded ahead, as the program does for the sounds
// of its options (warm). busy: a long sound plays on another channel, so the
// audio thread is awake and the press waits for the mixer's next period (as
// does a press in the tenth of a second after a sound has ended); otherwise
// the press finds the thread asleep and wakes it.
void BM_KeyToDevice(benchmark::State& state, const char* name, bool prepared, bool busy)
{
    SdlMediaBackend media;
    SoundChannels channels(media);
    if (!sdlaudio::ensureOpen()) {
        state.SkipWithError("no audio device, not even the dummy one");
        return;
    }
    // A device that has only just been opened may take a while to start
    // (a PulseAudio stream: 0.1 to 1.3 s here); the presses measure one that
    // runs, as the program's device does by the time a key is pressed.
    while (!sdlaudio::idle())
        QThread::msleep(1);
    const QString sound = demoSound(name);
    // Silence that keeps a channel playing: the first non-zero sample after
    // the press is still the press's own.
    QTemporaryDir dir;
    const QString background = dir.filePath(QStringLiteral("silence.wav"));
    writeSilentWave(background, 5);
    if (prepared) {
        media.prepare({sound, background});
        while (!media.prepared(sound) || !media.prepared(background))
            QThread::msleep(1);
    }

    Form1 panel;
    frmOption options;
    OptionSet o = options.options();
    o.txtSelectSound[1] = sound; // the keypad's sound
    options.setOptions(o);
    frmCtl console(&panel, &options, &channels);
    console.show();
    console.activateWindow();
    if (!QTest::qWaitForWindowActive(&console)) {
        state.SkipWithError("the console window did not become active");
        return;
    }

    sdlaudio::setMixObserver(noticeFirstSample, nullptr);
    std::vector<double> waits;
    int missed = 0;
    for (auto _ : state) {
        channels.CloseAllChannels();
        if (busy)
            channels.PlayOnChannel(background, QStringLiteral("S2"), 0, 0);
        // A pause that is not a whole number of mixer periods, so the presses
        // fall at every point of the mixer's cycle.
        QThread::usleep(30000 + static_cast<unsigned long>(QRandomGenerator::global()->bounded(12000)));
        while (!busy && !sdlaudio::idle())
            QThread::usleep(1000);
        QCoreApplication::processEvents();
        g_firstSample.store(0);
        g_armed.store(true);
        const auto start = Steady::now();
        QTest::keyClick(&console, Qt::Key_Slash);
        while (g_firstSample.load() == 0 && Steady::now() - start < std::chrono::seconds(1))
            QThread::usleep(100);
        if (g_firstSample.load() == 0)
            ++missed;
        const auto first =
            g_firstSample.load() ? Steady::time_point(Steady::duration(g_firstSample.load())) : Steady::now();
        const double seconds = std::chrono::duration<double>(first - start).count();
        waits.push_back(seconds * 1000);
        state.SetIterationTime(seconds);
    }
    sdlaudio::setMixObserver(nullptr, nullptr);
    channels.CloseAllChannels();
    if (missed)
        state.SkipWithError("a press never reached the device");
    if (waits.empty())
        return;
    std::sort(waits.begin(), waits.end());
    double sum = 0;
    for (double w : waits)
        sum += w;
    const double mean = sum / double(waits.size());
    const double floorMs = sdlaudio::kBufferFrames * 1000.0 / sdlaudio::outputRate();
    state.counters["mean_ms"] = mean;
    state.counters["p50_ms"] = waits[waits.size() / 2];
    state.counters["worst_ms"] = waits.back();
    state.counters["floor_ms"] = floorMs;
    state.counters["mean_x_floor"] = mean / floorMs;
    state.counters["worst_x_floor"] = waits.back() / floorMs;
    state.SetLabel(SDL_GetCurrentAudioDriver() ? SDL_GetCurrentAudioDriver() : "?");
}
#define VD_KEY_BENCH(label, file, prepared, busy)                                                            \
    BENCHMARK_CAPTURE(BM_KeyToDevice, label, file, prepared, busy)                                           \
        ->UseManualTime()                                                                                    \
        ->Unit(benchmark::kMillisecond)                                                                      \
        ->Iterations(100)
VD_KEY_BENCH(wav_idle, "click.wav", false, false);
VD_KEY_BENCH(mp3_idle, "fanfare.mp3", false, false);
VD_KEY_BENCH(mid_idle, "doorchime.mid", false, false);
VD_KEY_BENCH(wav_idle_prepared, "click.wav", true, false);
VD_KEY_BENCH(mp3_idle_prepared, "fanfare.mp3", true, false);
VD_KEY_BENCH(mid_idle_prepared, "doorchime.mid", true, false);
VD_KEY_BENCH(wav_busy_prepared, "click.wav", true, true);
VD_KEY_BENCH(mid_busy_prepared, "doorchime.mid", true, true);

// The part of that wait spent decoding a file the channel opens unprepared
// (on the sound layer's thread; the open itself returns at once).
void BM_OpenSound(benchmark::State& state, const char* name, MediaKind kind)
{
    SdlMediaBackend media;
    const QString path = demoSound(name);
    const QString alias = QStringLiteral("benchS1");
    for (auto _ : state) {
        if (media.open(alias, path, kind) != 0 || media.waitOpened(alias) != 0)
            state.SkipWithError("open failed");
    }
}
BENCHMARK_CAPTURE(BM_OpenSound, click_wav, "click.wav", MediaKind::Wave)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenSound, chime_wav, "chime.wav", MediaKind::Wave)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenSound, fanfare_mp3, "fanfare.mp3", MediaKind::Mpeg)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenSound, doorchime_mid, "doorchime.mid", MediaKind::Sequencer)
    ->Unit(benchmark::kMillisecond);

} // namespace

namespace {

// Context switches of the threads of this process, and its CPU time.
struct ProcessActivity {
    qint64 switches = 0;      // every thread
    qint64 audioSwitches = 0; // SDL's audio threads only
    double cpuSeconds = 0;
};

qint64 switchesOf(const QString& statusPath)
{
    QFile f(statusPath);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    qint64 n = 0;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith("voluntary_ctxt_switches:") || line.startsWith("nonvoluntary_ctxt_switches:"))
            n += line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
    }
    return n;
}

ProcessActivity activityNow()
{
    ProcessActivity a;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const qint64 n = switchesOf(tasks.filePath(tid + QStringLiteral("/status")));
        a.switches += n;
        QFile comm(tasks.filePath(tid + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().startsWith("SDLAudio"))
            a.audioSwitches += n;
    }
    timespec cpu{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
    a.cpuSeconds = double(cpu.tv_sec) + double(cpu.tv_nsec) / 1e9;
    return a;
}

// What the process costs with nothing to play, once every kind of sound has
// been played and has ended.
void BM_IdleAfterSounds(benchmark::State& state)
{
    SdlMediaBackend media;
    SoundChannels channels(media);
    if (!sdlaudio::ensureOpen()) {
        state.SkipWithError("no audio device, not even the dummy one");
        return;
    }
    for (const char* name : {"click.wav", "fanfare.mp3", "doorchime.mid"})
        channels.PlayOnChannel(demoSound(name), QStringLiteral("S2"), -1, 0);
    QThread::msleep(200);
    constexpr double kSeconds = 3;
    for (auto _ : state) {
        const ProcessActivity before = activityNow();
        QThread::usleep(static_cast<unsigned long>(kSeconds * 1e6));
        const ProcessActivity after = activityNow();
        state.counters["wakeups_per_s"] = double(after.switches - before.switches) / kSeconds;
        state.counters["audio_wakeups_per_s"] = double(after.audioSwitches - before.audioSwitches) / kSeconds;
        state.counters["cpu_pct"] = (after.cpuSeconds - before.cpuSeconds) / kSeconds * 100;
    }
    state.SetLabel(SDL_GetCurrentAudioDriver() ? SDL_GetCurrentAudioDriver() : "?");
}
BENCHMARK(BM_IdleAfterSounds)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

namespace {

// Crafted and extreme MIDI files, decoded the way the layer's thread does:
// how long until each is decoded or refused, and how much memory it took.
// The peak is the process's resident high-water mark, reset before each
// file (/proc/self/clear_refs), less what was resident before.

// Format 0, one track, 480 ticks a beat.
QByteArray midiHeader()
{
    return QByteArray::fromHex("4D546864000000060000000101E0");
}

QByteArray track(const QByteArray& events)
{
    QByteArray t = "MTrk";
    const QByteArray body = events + QByteArray::fromHex("00FF2F00");
    const quint32 n = quint32(body.size());
    for (int shift : {24, 16, 8, 0})
        t += char(n >> shift);
    return t + body;
}

QByteArray varLen(quint32 v)
{
    QByteArray b;
    b += char(v & 0x7F);
    while (v >>= 7)
        b.prepend(char((v & 0x7F) | 0x80));
    return b;
}

// Note on and off at delta 0, `bytes` of them: the file of the report.
QByteArray notesAtOnce(qint64 bytes)
{
    QByteArray events;
    events.reserve(bytes);
    for (int i = 0; events.size() < bytes; ++i)
        events += QByteArray::fromHex(i % 2 ? "00803C00" : "00903C64");
    return midiHeader() + track(events);
}

// As many events as the scan lets through, as densely as it lets them: 200
// every 10 ms (20,000 a second) on sixteen channels, changing notes, so the
// synthesiser's voices stay full, for ten seconds.
QByteArray densestAccepted()
{
    QByteArray events;
    for (int group = 0; group < 995; ++group) {
        for (int i = 0; i < 200; ++i) {
            const int channel = i % 16;
            const int note = 36 + (group * 7 + i) % 60;
            events += varLen(i == 0 && group > 0 ? 10 : 0);
            events += char((i % 2 ? 0x80 : 0x90) | channel);
            events += char(note);
            events += char(i % 2 ? 0 : 100);
        }
    }
    return midiHeader() + track(events);
}

// Chords held on every channel for 299 s: the longest music the scan
// lets through, with the most voices sounding all the way.
QByteArray longestChords()
{
    QByteArray events;
    for (int channel = 0; channel < 16; ++channel) {
        events += QByteArray::fromHex("00") + char(0xC0 | channel) + char(channel == 9 ? 0 : 48 + channel);
        for (int n = 0; n < 8; ++n)
            events += QByteArray::fromHex("00") + char(0x90 | channel) + char(40 + n * 5) + char(90);
    }
    // 299 s at the default tempo: 299 * 960 ticks.
    events += varLen(299 * 960) + QByteArray::fromHex("B07B00");
    return midiHeader() + track(events);
}

// One note held for 299 s, which renders the longest sound we keep.
QByteArray longestNote()
{
    return midiHeader() +
           track(QByteArray::fromHex("00C05000903C64") + varLen(299 * 960) + QByteArray::fromHex("803C00"));
}

qint64 statusKb(const char* field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(int(std::strlen(field))).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

void BM_CraftedMidi(benchmark::State& state, QByteArray (*make)())
{
    if (!sdlaudio::ensureOpen()) {
        state.SkipWithError("no audio device, not even the dummy one");
        return;
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("crafted.mid"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(make()) < 0) {
            state.SkipWithError("cannot write the file");
            return;
        }
    }
    // The soundfont is loaded by the first render, not by this one.
    std::vector<unsigned char> warm;
    sdlaudio::decode(demoSound("doorchime.mid"), MediaKind::Sequencer, warm);
    double worstMs = 0;
    qint64 peakKb = 0;
    int rc = 0;
    qint64 seconds = 0;
    for (auto _ : state) {
        std::vector<unsigned char> pcm;
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (clear.open(QIODevice::WriteOnly))
            clear.write("5");
        clear.close();
        const qint64 before = statusKb("VmRSS:");
        const auto start = Steady::now();
        rc = sdlaudio::decode(path, MediaKind::Sequencer, pcm);
        const double took = std::chrono::duration<double>(Steady::now() - start).count();
        peakKb = std::max(peakKb, statusKb("VmHWM:") - before);
        worstMs = std::max(worstMs, took * 1000);
        seconds = qint64(pcm.size()) / (sdlaudio::outputChannels() * 2) / sdlaudio::outputRate();
        state.SetIterationTime(took);
    }
    state.counters["file_kb"] = double(QFileInfo(path).size()) / 1024;
    state.counters["worst_ms"] = worstMs;
    state.counters["peak_mb"] = double(peakKb) / 1024;
    state.counters["decoded_s"] = double(seconds);
    state.SetLabel(rc == 0 ? "decoded" : "refused");
}
BENCHMARK_CAPTURE(BM_CraftedMidi, notes_at_once_1MiB, [] { return notesAtOnce(1 << 20); })
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_CraftedMidi, notes_at_once_4MiB, [] { return notesAtOnce(4 << 20); })
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_CraftedMidi, notes_at_once_16MiB, [] { return notesAtOnce(16 << 20); })
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_CraftedMidi, densest_accepted, densestAccepted)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_CraftedMidi, longest_chords, longestChords)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_CraftedMidi, longest_note, longestNote)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
// The floor: the demo's door chime, a real short sound.
BENCHMARK_CAPTURE(BM_CraftedMidi, demo_doorchime,
                  [] {
                      QFile f(demoSound("doorchime.mid"));
                      return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
                  })
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace
