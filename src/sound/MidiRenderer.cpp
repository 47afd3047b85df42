#include "sound/MidiRenderer.h"

#include "sound/FormatConversion.h"
#include "sound/MidiScan.h"

#include <QFile>
#include <QFileInfo>

#include <fluidsynth.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

namespace velodna::sounddecode {

namespace {

qint64 threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// FluidSynth renders faster than real time; one synthesizer with the
// soundfont loaded (on first use) serves every MIDI file, one render at a
// time.
class MidiRenderer {
  public:
    static MidiRenderer& instance()
    {
        static MidiRenderer r;
        return r;
    }

    bool available() const { return synth_ != nullptr; }

    bool render(const QByteArray& file, std::vector<Uint8>& out, const OutputFormat& format,
                const std::atomic<bool>* cancel)
    {
        // Before the synthesiser's player sees the file: it would keep every
        // event and play all those of one instant in one uninterruptible step.
        MidiLimits limits = format.midi;
        limits.maxLengthMs = std::min<qint64>(limits.maxLengthMs, qint64(format.maxSeconds) * 1000);
        const MidiScanResult scan = scanMidi(file, limits);
        // Without a single event there is nothing to hear.
        if (!scan.playable() || scan.events == 0)
            return false;
        const std::lock_guard lock(mutex_);
        // A render given up midway may leave the reverb ringing for longer
        // than quiet() waits; a fresh synthesizer starts in silence.
        if (dirty_)
            makeSynth();
        if (!synth_)
            return false;
        quiet();
        fluid_player_t* player = new_fluid_player(synth_);
        if (!player)
            return false;
        bool ok = false;
        if (fluid_player_add_mem(player, file.constData(), size_t(file.size())) == FLUID_OK &&
            fluid_player_play(player) == FLUID_OK)
            ok = renderPlayer(player, scan, out, format, cancel);
        fluid_player_stop(player);
        delete_fluid_player(player);
        dirty_ = !ok;
        return ok;
    }

  private:
    MidiRenderer()
    {
        for (int level : {FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
            fluid_set_log_function(level, nullptr, nullptr);
        const QString font = findSoundFont();
        if (font.isEmpty())
            return;
        font_ = QFile::encodeName(font);
        settings_ = new_fluid_settings();
        fluid_settings_setnum(settings_, "synth.sample-rate", double(kRate));
        fluid_settings_setnum(settings_, "synth.gain", 0.8);
        fluid_settings_setstr(settings_, "player.timing-source", "sample");
        makeSynth();
    }

    void makeSynth()
    {
        dirty_ = false;
        if (synth_)
            delete_fluid_synth(synth_);
        synth_ = new_fluid_synth(settings_);
        if (synth_ && fluid_synth_sfload(synth_, font_.constData(), 1) == FLUID_FAILED) {
            delete_fluid_synth(synth_);
            synth_ = nullptr;
        }
    }
    ~MidiRenderer()
    {
        if (synth_)
            delete_fluid_synth(synth_);
        if (settings_)
            delete_fluid_settings(settings_);
    }

    // A render cut short leaves voices and reverb ringing inside the
    // synthesizer; the next sound must not begin with them.
    void quiet()
    {
        fluid_synth_all_sounds_off(synth_, -1);
        fluid_synth_system_reset(synth_);
        std::vector<qint16> block(512 * 2);
        for (int i = 0; i < kRate / 512; ++i) {
            fluid_synth_write_s16(synth_, 512, block.data(), 0, 2, block.data(), 1, 2);
            if (std::all_of(block.begin(), block.end(), [](qint16 v) { return v == 0; }))
                break;
        }
    }

    static QString findSoundFont()
    {
        // The small General MIDI set first: it loads in a few milliseconds.
        for (const char* candidate :
             {"/usr/share/sounds/sf2/TimGM6mb.sf2", "/usr/share/sounds/sf2/default-GM.sf2",
              "/usr/share/sounds/sf3/default-GM.sf3", "/usr/share/sounds/sf2/FluidR3_GM.sf2",
              "/usr/share/soundfonts/default.sf2"}) {
            if (QFileInfo(QString::fromLatin1(candidate)).isFile())
                return QString::fromLatin1(candidate);
        }
        return QString();
    }

    bool renderPlayer(fluid_player_t* player, const MidiScanResult& scan, std::vector<Uint8>& out,
                      const OutputFormat& format, const std::atomic<bool>* cancel)
    {
        // Short blocks: the render can be given up every 5.8 ms of music.
        constexpr int kBlock = 256;
        // Notes ring on after the last event; keep their release up to a
        // limit, since some instruments take many seconds to die away.
        constexpr int kMaxTailBlocks = 2 * kRate / kBlock;
        constexpr int kFadeFrames = kRate / 30;
        constexpr int kSilent = 8;
        const qint64 maxFrames = qint64(kRate) * format.maxSeconds;
        const qint64 cpuDeadline = threadCpuMs() + format.midiCpuBudgetMs;
        const auto wallDeadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(format.midiWallBudgetMs);
        // The render is one allocation of about its final size (the scan
        // told how long the music is), and in the output format it is the
        // decoded sound itself.
        constexpr qint64 kFrameBytes = 4;
        std::vector<Uint8> rendered;
        rendered.reserve(
            size_t(std::min<qint64>(maxFrames, (scan.lengthMs + 2100) * kRate / 1000) * kFrameBytes));
        std::vector<qint16> block(kBlock * 2);
        qint64 frames = 0;
        qint64 audibleFrames = 0;
        int tail = 0;
        bool cutWhileSounding = false;
        for (;;) {
            if ((cancel && cancel->load()) || threadCpuMs() > cpuDeadline ||
                std::chrono::steady_clock::now() > wallDeadline)
                return false;
            // The player reports the end only once every voice is silent;
            // the last event having passed is the end of the music.
            const int total = fluid_player_get_total_ticks(player);
            const bool eventsDone = fluid_player_get_status(player) != FLUID_PLAYER_PLAYING ||
                                    (total > 0 && fluid_player_get_current_tick(player) >= total);
            if (eventsDone && ++tail > kMaxTailBlocks) {
                cutWhileSounding = true;
                break;
            }
            if (fluid_synth_write_s16(synth_, kBlock, block.data(), 0, 2, block.data(), 1, 2) != FLUID_OK)
                return false;
            const bool loud =
                std::any_of(block.begin(), block.end(), [](qint16 v) { return std::abs(v) > kSilent; });
            if (!loud && eventsDone)
                break;
            if (frames + kBlock > maxFrames)
                return false;
            const auto* bytes = reinterpret_cast<const Uint8*>(block.data());
            rendered.insert(rendered.end(), bytes, bytes + kBlock * kFrameBytes);
            frames += kBlock;
            if (loud)
                audibleFrames = frames;
        }
        // Silence after the last audible block would only lengthen a
        // synchronous play.
        rendered.resize(size_t(audibleFrames * kFrameBytes));
        if (rendered.empty())
            return false;
        if (cutWhileSounding) {
            const qint64 fade = std::min<qint64>(kFadeFrames, audibleFrames);
            for (qint64 i = 0; i < fade; ++i) {
                const double gain = double(fade - i) / double(fade);
                for (int c = 0; c < 2; ++c) {
                    Uint8* at = rendered.data() + ((audibleFrames - fade + i) * 2 + c) * 2;
                    qint16 v = 0;
                    std::memcpy(&v, at, 2);
                    v = qint16(v * gain);
                    std::memcpy(at, &v, 2);
                }
            }
        }
        if (format.rate == kRate && format.channels == 2) {
            out.swap(rendered);
            return true;
        }
        ToDeviceFormat convert(AUDIO_S16SYS, 2, kRate, format);
        return convert.valid() && convert.put(rendered.data(), qint64(rendered.size())) &&
               convert.finish(out);
    }

    static constexpr int kRate = 44100;
    std::mutex mutex_;
    QByteArray font_;
    bool dirty_ = false;
    fluid_settings_t* settings_ = nullptr;
    fluid_synth_t* synth_ = nullptr;
};

} // namespace

bool renderMidi(const QByteArray& file, std::vector<Uint8>& out, const OutputFormat& format,
                const std::atomic<bool>* cancel)
{
    return MidiRenderer::instance().render(file, out, format, cancel);
}

bool midiAvailable()
{
    return MidiRenderer::instance().available();
}

} // namespace velodna::sounddecode
