/*
 * Renders a route's run as video on a clock that this code moves itself. runExport() sets the
 * route in a ConsoleSession, puts each DisplayPlan on the panel and has FrameWriter write the
 * frames and sound due up to the next moment. TimelinePlayer places sounds in the shared AudioMix
 * at the run's time; with the tape, synthesised speech is collected and placed there too. A sound
 * has to be placed before the writer renders past its moment. runVideoExportCommand() adds the
 * folder check, progress output and interruption by signals.
 */
#include "app/VideoExport.h"

#include "video/VideoEncoder.h"

#include "app/Application.h"
#include "app/CommandLine.h"
#include "app/HeadlessRun.h"
#include "console/ConsoleSession.h"
#include "console/FareFile.h"
#include "console/ui/frmCtl.h"
#include "options/ui/frmOption.h"
#include "panel/ui/Form1.h"
#include "panel/ui/PanelImage.h"
#include "sound/AnnouncementTape.h"
#include "sound/AudioModule.h"
#include "sound/OpenJTalkEngine.h"
#include "sound/SoundChannels.h"
#include "stopname/GlyphSource.h"
#include "stopname/ui/ChimeiCtl_B.h"
#include "video/AudioMix.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace velodna {

namespace {

struct Text {
    Q_DECLARE_TR_FUNCTIONS(VideoExport)
};

// Files beyond this size are not sounds we play (the device refuses them too).
constexpr qint64 kMaxSoundFileBytes = 64LL * 1024 * 1024;
// The pause an operator leaves between one announcement's end and the next.
constexpr qint64 kBetweenAnnouncementsMs = 500;
// However long a synthesis takes on the machine, the run is not held longer.
constexpr qint64 kLongestSynthesisMs = 120000;

// Rounds up, so that a moment worked out from a sound's length does not fall before its end: one
// sample frame more than a second gives 1001 ms.
qint64 ceilMs(qint64 frames)
{
    return (frames * 1000 + AudioMix::kRate - 1) / AudioMix::kRate;
}

// Reads the bytes as 16-bit samples in the machine's byte order and scales them to the range from
// -1.0 to just under 1.0: 16384 becomes 0.5. An odd byte at the end is dropped by the division.
AudioClip clipFromPcm(const std::vector<unsigned char>& pcm)
{
    const size_t samples = pcm.size() / sizeof(qint16);
    auto clip = std::make_shared<std::vector<float>>(samples);
    const auto* s = reinterpret_cast<const qint16*>(pcm.data());
    for (size_t i = 0; i < samples; ++i)
        (*clip)[i] = float(s[i]) / 32768.0f;
    return clip;
}

// Decodes straight to the mix's rate and channel count, so clips can be joined or placed without
// another conversion. Null means the bytes could not be decoded.
AudioClip decodeClip(const QByteArray& bytes, MediaKind kind)
{
    std::vector<unsigned char> pcm;
    if (!decodeSound(bytes, kind, AudioMix::kRate, AudioMix::kChannels, pcm))
        return nullptr;
    return clipFromPcm(pcm);
}

// Each sound file decoded once for the whole run.
class SoundFiles {
  public:
    AudioClip clip(const QString& path, MediaKind kind)
    {
        if (const auto it = clips_.constFind(path); it != clips_.constEnd())
            return *it;
        AudioClip c;
        QFile f(path);
        if (f.size() <= kMaxSoundFileBytes && f.open(QIODevice::ReadOnly))
            c = decodeClip(f.readAll(), kind);
        // A failure is kept as well, as a null clip, so an unusable file is not read again at each
        // play.
        clips_.insert(path, c);
        return c;
    }

  private:
    QHash<QString, AudioClip> clips_;
};

// The sound channels as the run's timeline: a play places its sound at the
// moment it is asked for, and a synchronous play moves the moment of what
// the caller does next past its end, as the console waits for it.
class TimelinePlayer final : public SoundPlayer {
  public:
    TimelinePlayer(AudioMix& mix, ExportClock& clock, VideoRunReport& report)
        : mix_(mix), clock_(clock), report_(report)
    {
    }

    void PlayOnChannel(const QString& path, const QString& channel, qint16 synchronous,
                       qint16 pauseMs) override
    {
        // As on the device: a missing file leaves the channel's sound alone,
        // one that cannot be opened closes the channel all the same.
        if (muted || path.isEmpty() || !QFileInfo(path).isFile())
            return;
        // Taken before this sound adds its own length, so a sound asked for right after a
        // synchronous one starts where that one ends.
        const qint64 at = moment();
        const std::optional<MediaKind> kind = mediaKindOfPath(path);
        const AudioClip clip = kind ? files_.clip(path, *kind) : nullptr;
        if (!clip) {
            mix_.cut(channel, AudioMix::framesIn(at));
            return;
        }
        place(channel, at, clip);
        // A synchronous sound of 1200 ms with a pause of 300 moves the next step 1500 ms on. A
        // negative pause counts as 0. The clock itself does not move here; the export loop takes
        // the sum through takePending().
        if (synchronous != 0)
            pendingMs_ += ceilMs(AudioMix::lengthOf(clip)) + qMax<qint16>(0, pauseMs);
    }
    // Cuts the four sound channels only. Speech is placed on a channel named "speech" and goes on.
    void CloseAllChannels() override
    {
        for (const char* channel : {"S1", "S2", "S3", "S4"})
            mix_.cut(QString::fromLatin1(channel), AudioMix::framesIn(moment()));
    }

    // Enters a sound in the mix and in the report alike. The export loop calls it directly for
    // speech, whose moment was noted earlier; neither `muted` nor the pending time plays a part
    // here.
    void place(const QString& channel, qint64 atMs, const AudioClip& clip)
    {
        mix_.place(channel, AudioMix::framesIn(atMs), clip);
        report_.sounds.push_back({channel, atMs, ceilMs(AudioMix::lengthOf(clip))});
    }
    // Where the caller's next step lands: after the synchronous sounds.
    qint64 moment() const { return clock_.nowMs() + pendingMs_; }
    // Hands over the held time and clears it. The caller has to run the clock on by that amount,
    // or drop it on purpose; otherwise moment() falls back and later sounds overlap the
    // synchronous one.
    qint64 takePending() { return std::exchange(pendingMs_, 0); }

    // While set, plays are dropped and add no pending time, and TimedVoice requests no speech.
    bool muted = false;

  private:
    AudioMix& mix_;
    ExportClock& clock_;
    VideoRunReport& report_;
    SoundFiles files_;
    qint64 pendingMs_ = 0;
};

// The synthesiser's sound, kept rather than played.
class CapturedSpeech final : public SpeechOutput {
  public:
    // Pieces are kept in order of arrival; the export loop joins them into one clip and then
    // empties the list.
    void playWav(const QByteArray& wavBytes) override { pieces.push_back(wavBytes); }
    void stop() override { pieces.clear(); }
    bool playing() const override { return false; }
    std::vector<QByteArray> pieces;
};

// The engine behind the tape, noting the moment each speech is asked for.
class TimedVoice final : public VoiceEngine {
  public:
    TimedVoice(std::unique_ptr<OpenJTalkEngine> engine, TimelinePlayer& player)
        : engine_(std::move(engine)), player_(player)
    {
    }
    bool create() override { return engine_->create(); }
    void speak(const QString& text) override
    {
        if (player_.muted)
            return;
        // Noted before the synthesis starts, and with the pending time included, so speech follows
        // the synchronous sounds of the same announcement. A second request before the loop reads
        // the value replaces the first.
        requestedAtMs = player_.moment();
        engine_->speak(text);
    }
    void stop() override { engine_->stop(); }
    qint32 status() const override { return engine_->status(); }
    void release() override { engine_->release(); }
    OpenJTalkEngine& engine() { return *engine_; }

    std::optional<qint64> requestedAtMs;

  private:
    std::unique_ptr<OpenJTalkEngine> engine_;
    TimelinePlayer& player_;
};

// The tape reports the state of its controls to a view; an export has no such controls, so the
// calls do nothing.
class SilentTapeView final : public TapeView {
  public:
    void setTapeGroupEnabled(bool) override {}
    void setTapeGroupCaption(const QString&) override {}
    void setTapeButtonsEnabled(bool) override {}
};

// Frames and sound into the sink, up to a moment of the run.
class FrameWriter {
  public:
    enum class Result { Written, Cancelled, Failed };

    // The sound buffer starts with one video frame's share plus two spare sample frames, since the
    // share varies by one through rounding; runUntil() enlarges it if that is not enough.
    FrameWriter(Form1& panel, ExportClock& clock, AudioMix& mix, VideoSink& sink, const VideoFormat& format,
                int scale, const std::atomic<bool>* cancel)
        : panel_(panel), clock_(clock), mix_(mix), sink_(sink), format_(format), scale_(scale),
          cancel_(cancel), audio_(size_t(AudioMix::kRate / std::max(1, format.fps) + 2) * AudioMix::kChannels)
    {
    }

    // Something other than the scroll changed the panel.
    void changed() { dirty_ = true; }

    // Every frame due before ms, then the clock at ms.
    Result runUntil(qint64 ms, const std::function<void()>& eachSecond)
    {
        const int fps = format_.fps;
        // Frame f is due at f * 1000 / fps. Comparing products avoids rounding: at 30 fps and ms =
        // 100, frames 0, 1 and 2 are written, and frame 3, due at exactly 100, is left for the
        // next call, when the panel may show something else.
        while (frame_ * 1000 < ms * fps) {
            if (cancel_ && cancel_->load())
                return Result::Cancelled;
            // The clock stands at the frame's own moment before the panel ticks, so that the
            // scroll is drawn for this frame and not for the moment asked for.
            clock_.setNow(frame_ * 1000 / fps);
            panel_.tickStopName();
            if (!sink_.addFrame(picture()))
                return Result::Failed;
            // Counted from the start of the run, so rounding errors do not add up. At a rate of
            // 44100 and 24 fps a frame lasts 1837.5 samples: the ends fall at 1837 and 3675, and
            // the shares are 1837 and 1838.
            const qint64 audioEnd = (frame_ + 1) * AudioMix::kRate / fps;
            const qint64 n = audioEnd - mix_.position();
            if (audio_.size() < size_t(n * AudioMix::kChannels))
                audio_.resize(size_t(n * AudioMix::kChannels));
            mix_.render(audio_.data(), n);
            if (!sink_.addAudio(audio_.data(), n))
                return Result::Failed;
            ++frame_;
            if (eachSecond && frame_ % fps == 0)
                eachSecond();
        }
        // ms may lie between two frames. The clock takes it exactly, so later steps are timed by
        // the run and not by the frame grid.
        clock_.setNow(ms);
        return Result::Written;
    }
    qint64 frames() const { return frame_; }
    qint64 lengthMs() const { return frame_ * 1000 / format_.fps; }

  private:
    // The panel is drawn again only when something on it has moved.
    const QImage& picture()
    {
        const ChimeiCtl_B* strip = panel_.ChimeiCtl();
        const int top = strip ? strip->stripTop() : 0;
        // The strip's top stands for the scroll position. If it is unchanged and changed() was not
        // called, the last image still holds and is handed out again.
        if (!dirty_ && top == lastTop_ && !frameImage_.isNull())
            return frameImage_;
        dirty_ = false;
        lastTop_ = top;
        QImage image = renderPanelImage(panel_);
        // Without smoothing, each pixel is repeated as a square block and the dots keep sharp
        // edges.
        if (scale_ > 1)
            image = image.scaled(image.size() * scale_, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        // The format's sides are even, so an image with an odd side gets a black column at the
        // right or a black row at the bottom. The rows are copied as 32-bit pixels, which the
        // panel image therefore has to have.
        if (image.size() != format_.size) {
            QImage even(format_.size, QImage::Format_RGB32);
            even.fill(Qt::black);
            const int w = std::min(image.width(), even.width());
            for (int y = 0; y < std::min(image.height(), even.height()); ++y)
                std::copy_n(reinterpret_cast<const QRgb*>(image.constScanLine(y)), w,
                            reinterpret_cast<QRgb*>(even.scanLine(y)));
            image = std::move(even);
        }
        frameImage_ = std::move(image);
        return frameImage_;
    }

    Form1& panel_;
    ExportClock& clock_;
    AudioMix& mix_;
    VideoSink& sink_;
    VideoFormat format_;
    int scale_;
    // May be null; otherwise it is looked at before each frame.
    const std::atomic<bool>* cancel_;
    std::vector<float> audio_;
    qint64 frame_ = 0;
    bool dirty_ = true;
    int lastTop_ = 0;
    QImage frameImage_;
};

using SinkOpener = std::function<VideoSink*(const VideoFormat& format, QString* error)>;

// Carries out a whole export and returns 0 or kExitExportFailed. The sink is opened only after the
// route, the range of stops and the tape have been accepted, so a refused request never reaches
// openSink. A failure or cancellation while frames are written goes through stopped(), which
// cancels the sink.
int runExport(const VideoExportRequest& request, const SinkOpener& openSink, QTextStream& err,
              const VideoProgressFn& progress, const std::atomic<bool>* cancel, VideoRunReport* reportOut)
{
    VideoRunReport localReport;
    VideoRunReport& report = reportOut ? *reportOut : localReport;
    // The player and the loop append to the report's lists, so entries of an earlier run have to
    // go first.
    report = {};

    // Locals are destroyed in reverse order: these are in place before the application is made and
    // stay until it is gone.
    QuietPlatform quiet;
    ExportClock clock;
    ClockInstalled clockInstalled(clock);
    DialogsToStream dialogs(err);
    Application app;
    app.startWithoutShowing();
    Form1& panel = *app.panel();

    // A copy, so folders given with the request hold for this run and leave the application's
    // options as they are.
    OptionSet options = app.options()->options();
    if (request.fareFolderGiven)
        options.Text2[0] = request.fareFolder;
    if (request.tapeFolderGiven)
        options.Text2[1] = request.tapeFolder;
    const auto optionsSource = [&options]() -> const OptionSet& { return options; };

    AudioMix mix;
    TimelinePlayer player(mix, clock, report);
    ConsoleSession session(optionsSource, &player);
    session.setLateNight(app.console()->session().lateNight());

    SilentTapeView tapeView;
    std::unique_ptr<AnnouncementTape> tape;
    // Plain pointers to objects that the tape comes to own through the moves below. Both stay null
    // without a tape and are valid only while it lives.
    TimedVoice* voice = nullptr;
    CapturedSpeech* speech = nullptr;
    if (request.tape) {
        auto output = std::make_unique<CapturedSpeech>();
        speech = output.get();
        auto engine = std::make_unique<OpenJTalkEngine>(OpenJTalkEngine::Config{}, std::move(output));
        auto timed = std::make_unique<TimedVoice>(std::move(engine), player);
        voice = timed.get();
        tape = std::make_unique<AnnouncementTape>(player, optionsSource, tapeView, std::move(timed));
        tape->StartVoiceEngine();
        session.setTape(tape.get());
    }
    // The tape's engine goes before the speech it fills.
    struct ReleaseVoice {
        // Declared after the tape and so destroyed before it, on each return path from here on.
        std::unique_ptr<AnnouncementTape>& tape;
        ~ReleaseVoice()
        {
            if (tape)
                tape->ReleaseVoiceEngine();
        }
    } releaseVoice{tape};

    // The route set, as the console's reset runs it.
    const ConsoleSession::Reset reset = session.reset(request.route, request.section);
    // stopOnDisplay() reads the current stop through this reference after each step, so it has to
    // remain the session's live state and not become a copy.
    const ConsoleState& state = session.state();
    const QString routeDecimal = routeDecimalText(state.RouteText);
    if (!reset.loaded) {
        err << resetRefusalLine(reset, routeDecimal, state.SectionNo, options.Text2[0]) << Qt::endl;
        return kExitExportFailed;
    }
    // The request counts stops from the section's first one. With CurrentStop 4 and StopCount 20,
    // sectionFirst is 5 and available is 16, so stops 1-16 can be asked for.
    const int sectionFirst = state.CurrentStop + 1;
    const int available = state.StopCount - sectionFirst + 1;
    const int firstStop = request.firstStop;
    // A last stop of 0 means all the stops available. If none is left, that gives 0, and a first
    // stop of 1 is refused below.
    const int lastStop = request.lastStop > 0 ? request.lastStop : available;
    if (firstStop > lastStop || lastStop > available) {
        err << Text::tr("Stops %1-%2 are beyond route %3: section %4 starts at its stop %5 of %6, so --stops "
                        "goes up to %7.")
                   .arg(firstStop)
                   .arg(lastStop)
                   .arg(routeDecimal)
                   .arg(state.SectionNo)
                   .arg(sectionFirst)
                   .arg(state.StopCount)
                   .arg(available)
            << Qt::endl;
        return kExitExportFailed;
    }
    if (tape && tape->TapeCount() == 0) {
        const QString& folder = options.Text2[1];
        err << Text::tr("Route %1 has no announcements in '%2' for --tape.")
                   .arg(routeDecimal,
                        QDir::toNativeSeparators(folder.isEmpty() ? QDir::currentPath() : folder))
            << Qt::endl;
        return kExitExportFailed;
    }
    if (tape && tape->VoiceAvailable() == 0) {
        report.voiceMissing = true;
        err << Text::tr("No voice for the announcements was found; the video has no speech.") << Qt::endl;
    }

    const VideoFormat format = videoFormatFor(request);
    QString openError;
    VideoSink* sinkPointer = openSink(format, &openError);
    if (!sinkPointer) {
        err << Text::tr("Cannot write '%1': %2").arg(QDir::toNativeSeparators(request.outputFile), openError)
            << Qt::endl;
        return kExitExportFailed;
    }
    VideoSink& sink = *sinkPointer;
    FrameWriter writer(panel, clock, mix, sink, format, request.scale, cancel);

    const int stops = lastStop - firstStop + 1;
    int stopNo = firstStop;
    qint64 shownAtMs = 0;
    const auto report_progress = [&] {
        if (!progress)
            return;
        // The stops before, and the part of the dwell at the one on display.
        double done = 0;
        // The third of five stops, halfway through its dwell, gives (2 + 0.5) / 5 = 0.5. Time
        // beyond the dwell, as when speech goes on, adds nothing until the next stop. During the
        // lamp test no stop has been shown, and the value stays 0.
        if (!report.stopShownAtMs.empty()) {
            const double dwell = std::max(1, request.dwellMs);
            done = (stopNo - firstStop + std::min(1.0, double(clock.nowMs() - shownAtMs) / dwell)) / stops;
        }
        progress({stopNo - firstStop + 1, stops, clock.nowMs(), std::clamp(done, 0.0, 1.0)});
    };
    // A failed or cancelled run ends here, leaving nothing.
    const auto stopped = [&](FrameWriter::Result r) {
        sink.cancel();
        if (r == FrameWriter::Result::Cancelled)
            err << Text::tr("The export was cancelled; nothing was written.") << Qt::endl;
        else
            err << Text::tr("Cannot write '%1': %2")
                       .arg(QDir::toNativeSeparators(request.outputFile), sink.error())
                << Qt::endl;
        return kExitExportFailed;
    };
    // Keeps the outcome for stopped(), since the lambda below only tells whether to go on.
    FrameWriter::Result last = FrameWriter::Result::Written;
    const auto runUntil = [&](qint64 ms) {
        last = writer.runUntil(ms, report_progress);
        return last == FrameWriter::Result::Written;
    };

    // Puts a plan on the panel and starts its dwell. Without writer.changed() the old image would
    // be used again wherever the strip's top happened to stay the same. shownAtMs is set before
    // the progress report, which measures from it.
    const auto apply = [&](const DisplayPlan& plan) {
        panel.show(plan.writes);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        panel.setStopName(plan.stopName);
        writer.changed();
        shownAtMs = clock.nowMs();
        report.stopShownAtMs.push_back(shownAtMs);
        report_progress();
    };
    // Gives the stop's number as the request counts it: with sectionFirst 5, a CurrentStop of 6 is
    // stop 3.
    const auto stopOnDisplay = [&] { return state.CurrentStop + 1 - sectionFirst + 1; };
    const auto tapeLeft = [&] { return tape && tape->GetTapePosition() < tape->TapeCount(); };

    // The lamp test, with the route set's sound, for the time it stays on.
    panel.setStopName(reset.selectingName);
    panel.lampTest();
    writer.changed();
    if (!runUntil(clock.nowMs() + reset.lampTestMs))
        return stopped(last);
    DisplayPlan plan = session.afterLampTest();

    // The stops before the first one shown are passed without a sound.
    player.muted = true;
    // An announcement on the tape need not move to another stop, so the loop goes by the stop on
    // display and not by the number of calls. Only the last plan obtained is put on the panel,
    // after the loop.
    while (stopOnDisplay() < firstStop) {
        std::optional<DisplayPlan> next;
        if (tape) {
            if (!tapeLeft())
                break;
            next = session.tapeNext();
        } else {
            next = session.step(true);
        }
        if (next)
            plan = std::move(*next);
    }
    player.muted = false;
    // Time still held by synchronous sounds from the route set is dropped, so the first stop
    // appears as the lamp test ends and its first step is not delayed by it.
    player.takePending();
    apply(plan);
    stopNo = firstStop;
    if (plan.overflow)
        err << fareOverflowMessage(*plan.overflow) << Qt::endl;

    if (!tape) {
        while (stopNo < lastStop) {
            if (!runUntil(shownAtMs + request.dwellMs))
                return stopped(last);
            // The step comes before the wait, so its sound starts when the dwell ends. With a
            // dwell of 3000 ms and a synchronous sound of 800, the next stop appears 3800 ms after
            // this one.
            std::optional<DisplayPlan> next = session.step(true);
            if (!next)
                break;
            // A synchronous step sound holds the stop before until it ends.
            if (!runUntil(clock.nowMs() + player.takePending()))
                return stopped(last);
            ++stopNo;
            apply(*next);
        }
        if (!runUntil(shownAtMs + request.dwellMs))
            return stopped(last);
    } else {
        qint64 speechEndMs = clock.nowMs();
        while (tapeLeft()) {
            // Looks at the announcement ahead without playing it. One that would step past the
            // last stop ends the run, while those that stay at the last stop are still heard.
            const bool steps = tape->GetStepFlag(tape->GetTapePosition() + 1) == 1;
            if (steps && stopNo >= lastStop)
                break;
            // As "送り" is pressed: once the last announcement has been heard,
            // and before a step, once the stop has been shown for the dwell.
            qint64 at = speechEndMs + kBetweenAnnouncementsMs;
            // With speech ending at 8000, the stop shown at 5000 and a dwell of 4000, the step
            // waits for 9000 and not 8500.
            if (steps)
                at = std::max(at, shownAtMs + request.dwellMs);
            // A short announcement may have ended before the current time; the maximum keeps the
            // clock from going back.
            if (!runUntil(std::max(at, clock.nowMs())))
                return stopped(last);
            // Cleared first, so that a value found after tapeNext() belongs to this announcement.
            voice->requestedAtMs.reset();
            std::optional<DisplayPlan> next = session.tapeNext();
            // Holds for an announcement without speech, which ends with its synchronous sounds; a
            // synthesised clip sets a new end below.
            speechEndMs = player.moment();
            if (voice->requestedAtMs) {
                // The synthesis takes real time; the run's clock stands still.
                OpenJTalkEngine& engine = voice->engine();
                QElapsedTimer waited;
                waited.start();
                QTimer heartbeat;
                // WaitForMoreEvents sleeps until an event arrives. The tick every 20 ms wakes the
                // loop, so that cancellation and the time limit are noticed even if the engine
                // sends nothing.
                heartbeat.start(20);
                while (engine.busy() && waited.elapsed() < kLongestSynthesisMs) {
                    if (cancel && cancel->load())
                        return stopped(FrameWriter::Result::Cancelled);
                    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents |
                                                    QEventLoop::ExcludeUserInputEvents);
                }
                writer.changed();
                // The pieces are joined without a gap, and one that cannot be decoded is left out.
                // After the time limit, whatever has arrived by then is used.
                std::vector<float> samples;
                for (const QByteArray& piece : speech->pieces)
                    if (const AudioClip c = decodeClip(piece, MediaKind::Wave))
                        samples.insert(samples.end(), c->begin(), c->end());
                speech->pieces.clear();
                if (!samples.empty()) {
                    const auto clip = std::make_shared<const std::vector<float>>(std::move(samples));
                    // The clock has not moved since the request, so the speech goes in at the
                    // moment it was asked for, however long the synthesis took.
                    player.place(QStringLiteral("speech"), *voice->requestedAtMs, clip);
                    speechEndMs = *voice->requestedAtMs + ceilMs(AudioMix::lengthOf(clip));
                }
            }
            // Only synchronous sounds hold back the change of stop. Speech adds no pending time,
            // so the new stop appears while it is being spoken.
            if (!runUntil(clock.nowMs() + player.takePending()))
                return stopped(last);
            if (next) {
                ++stopNo;
                apply(*next);
            }
        }
        // The last stop gets its full dwell, and longer if the speech and the pause after it need
        // it.
        if (!runUntil(std::max(shownAtMs + request.dwellMs, speechEndMs + kBetweenAnnouncementsMs)))
            return stopped(last);
    }
    // The last sound is heard to its end.
    if (!runUntil(std::max(clock.nowMs(), ceilMs(mix.endOfSounds()))))
        return stopped(last);

    if (!glyphSourceWarning().isEmpty())
        err << Text::tr("The 16-dot stop-name font (xfonts-shinonome) was not found; the names were "
                        "drawn with a substitute.")
            << Qt::endl;
    report.frames = writer.frames();
    report.lengthMs = writer.lengthMs();
    // Writing may still fail here, after all frames were accepted, so success is reported only
    // after this call.
    if (!sink.finish()) {
        err << Text::tr("Cannot write '%1': %2")
                   .arg(QDir::toNativeSeparators(request.outputFile), sink.error())
            << Qt::endl;
        return kExitExportFailed;
    }
    return 0;
}

// Ctrl+C or the end of the session while a file is written: the run stops
// at its next frame and leaves nothing.
std::atomic<bool> interrupted{false};
extern "C" void onInterrupt(int)
{
    interrupted.store(true);
}

// Cuts to tenths and does not round: 65980 ms gives 1:05.9.
QString lengthText(qint64 ms)
{
    return QStringLiteral("%1:%2.%3")
        .arg(ms / 60000)
        .arg(ms / 1000 % 60, 2, 10, QLatin1Char('0'))
        .arg(ms / 100 % 10);
}

} // namespace

VideoFormat videoFormatFor(const VideoExportRequest& request)
{
    VideoFormat f;
    // A scale below 1 counts as 1, in step with FrameWriter, which enlarges only above 1.
    const int scale = std::max(1, request.scale);
    const int w = Form1::kClientWidth * scale;
    const int h = Form1::kClientHeight * scale;
    // Adds one pixel to an odd side: 691 becomes 692, while 692 stays.
    f.size = QSize(w + (w & 1), h + (h & 1));
    f.fps = request.fps;
    f.audioRate = AudioMix::kRate;
    f.channels = AudioMix::kChannels;
    f.codec = request.codec;
    return f;
}

// For a caller with its own sink. The format is not passed on to it, so the sink has to be made
// for what videoFormatFor() gives for the same request.
int exportVideo(const VideoExportRequest& request, VideoSink& sink, QTextStream& err,
                const VideoProgressFn& progress, const std::atomic<bool>* cancel, VideoRunReport* report)
{
    return runExport(
        request, [&sink](const VideoFormat&, QString*) { return &sink; }, err, progress, cancel, report);
}

std::unique_ptr<VideoSink> makeVideoFileSink(const QString& path, const VideoFormat& format, QString* error)
{
    return openVideoFile(path, format, error);
}

int runVideoExportCommand(const VideoExportRequest& request, QTextStream& err)
{
    // A folder the file cannot go into is refused before anything is rendered.
    const QFileInfo out(request.outputFile);
    const QFileInfo folder(out.absolutePath());
    if (!folder.isDir() || !folder.isWritable()) {
        const QString file = QDir::toNativeSeparators(request.outputFile);
        const QString where = QDir::toNativeSeparators(folder.absoluteFilePath());
        err << (folder.isDir()
                    ? Text::tr("Cannot write '%1': the folder '%2' cannot be written.").arg(file, where)
                    : Text::tr("Cannot write '%1': the folder '%2' does not exist.").arg(file, where))
            << Qt::endl;
        return kExitExportFailed;
    }

    const bool terminal = isatty(fileno(stderr)) != 0;
    QElapsedTimer wall;
    wall.start();
    int lastWidth = 0;
    // Rewrites one terminal line in place. A shorter text is padded with spaces to cover the one
    // before: 24 characters after 30 get six.
    const auto line = [&](const QString& text) {
        err << '\r' << text;
        for (int i = int(text.size()); i < lastWidth; ++i)
            err << ' ';
        lastWidth = int(text.size());
        err.flush();
    };
    VideoProgressFn progress;
    // The program's own export dialog runs this in a child and reads its
    // progress, one plain line a change, from the standard output.
    if (qEnvironmentVariableIntValue("VELODNA_PROGRESS_LINES") == 1) {
        // Stop 2 of 5 with a quarter of the run done gives "2 5 250". A line equal to the last one
        // is not sent again.
        progress = [last = QByteArray()](const VideoProgress& p) mutable {
            const QByteArray text = QByteArray::number(p.stop) + ' ' + QByteArray::number(p.stops) + ' ' +
                                    QByteArray::number(int(p.done * 1000)) + '\n';
            if (text == last)
                return;
            last = text;
            std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
            // Standard output is buffered when it is a pipe; without the flush the reader would
            // get the progress late and in lumps.
            std::fflush(stdout);
        };
    } else if (terminal)
        progress = [&](const VideoProgress& p) {
            const double done = p.done;
            // Assumes the rest goes at the pace so far: 30 s spent at 0.25 done leaves 30 * 0.75 /
            // 0.25 = 90 s. At 0 done the division is avoided and 0 shown.
            const qint64 left =
                done > 0 ? qint64(double(wall.elapsed()) * (1 - done) / done / 1000 + 0.5) : 0;
            line(Text::tr("Stop %1 of %2, %3 %, about %4 s left")
                     .arg(p.stop)
                     .arg(p.stops)
                     .arg(int(done * 100))
                     .arg(left));
        };

    // Cleared before the handlers are set, so a signal arriving right after them is kept and one
    // from an earlier run does not stop this one.
    interrupted.store(false);
    const auto previousInt = std::signal(SIGINT, onInterrupt);
    const auto previousTerm = std::signal(SIGTERM, onInterrupt);
    // Owned out here because runExport() works through a plain pointer; the sink has to outlive
    // that call.
    std::unique_ptr<VideoSink> sink;
    VideoRunReport report;
    const int status = runExport(
        request,
        [&](const VideoFormat& format, QString* error) {
            sink = makeVideoFileSink(request.outputFile, format, error);
            return sink.get();
        },
        err, progress, &interrupted, &report);
    // The file is finished or cancelled by now, so the signals regain their earlier effect.
    std::signal(SIGINT, previousInt);
    std::signal(SIGTERM, previousTerm);
    if (terminal && lastWidth > 0)
        line(QString());
    if (terminal)
        err << '\r';
    if (status != 0)
        return status;
    // Read only after success, when the file has been finished. A megabyte is a million bytes
    // here: 12340000 shows as 12.3.
    const qint64 bytes = QFileInfo(request.outputFile).size();
    err << Text::tr("Wrote '%1': %2 long, %3 MB.")
               .arg(QDir::toNativeSeparators(request.outputFile), lengthText(report.lengthMs))
               .arg(double(bytes) / 1e6, 0, 'f', 1)
        << Qt::endl;
    return 0;
}

} // namespace velodna
