// A route run rendered into a sink that keeps every frame and sample: the
// timeline's frames against the panel's own pictures, its sound against the
// sounds placed, the tape's speech, cancelling, and the refusals.
#include "app/Application.h"
#include "app/CommandLine.h"
#include "app/PanelExport.h"
#include "app/VideoExport.h"
#include "console/ui/frmCtl.h"
#include "options/ui/frmOption.h"
#include "options/ui/mdlIniIo.h"
#include "panel/ui/Form1.h"
#include "panel/ui/PanelImage.h"
#include "sound/AudioModule.h"
#include "video/MediaProbe.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>

#include "common/StartInFolder.h"

#include <gtest/gtest.h>

#include <cmath>

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

using namespace velodna;

namespace {

const QString kDemo = QStringLiteral(VELODNA_SOURCE_DIR "/data/demo");

class CollectingSink final : public VideoSink {
  public:
    bool addFrame(const QImage& frame) override
    {
        frames.push_back(frame);
        return true;
    }
    bool addAudio(const float* interleaved, qint64 count) override
    {
        audio.insert(audio.end(), interleaved, interleaved + count * 2);
        return true;
    }
    bool finish() override
    {
        ++finished;
        return true;
    }
    void cancel() override { ++cancelled; }
    QString error() const override { return {}; }

    std::vector<QImage> frames;
    std::vector<float> audio;
    int finished = 0;
    int cancelled = 0;
};

// The root mean square of the track from ms for lengthMs, both channels.
double loudness(const std::vector<float>& audio, qint64 ms, qint64 lengthMs)
{
    const size_t from = size_t(ms * 48) * 2;
    const size_t to = std::min(audio.size(), size_t((ms + lengthMs) * 48) * 2);
    double sum = 0;
    for (size_t i = from; i < to; ++i)
        sum += double(audio[i]) * audio[i];
    return to > from ? std::sqrt(sum / double(to - from)) : 0;
}

// A picture as the file can hold it at best: colour at half the resolution
// and in the video's range, turned back the way the file is read. What is
// left between this and a decoded frame is the encoder's loss.
QImage throughYuv420(const QImage& picture)
{
    const QImage in = picture.convertToFormat(QImage::Format_RGB32);
    const int w = in.width(), h = in.height();
    QImage out(w, h, QImage::Format_RGB32);
    AVFrame* yuv = av_frame_alloc();
    yuv->width = w;
    yuv->height = h;
    yuv->format = AV_PIX_FMT_YUV420P;
    EXPECT_GE(av_frame_get_buffer(yuv, 0), 0);
    SwsContext* there = sws_getContext(w, h, AV_PIX_FMT_BGRA, w, h, AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr,
                                       nullptr, nullptr);
    SwsContext* back = sws_getContext(w, h, AV_PIX_FMT_YUV420P, w, h, AV_PIX_FMT_BGRA, SWS_BICUBIC, nullptr,
                                      nullptr, nullptr);
    const uint8_t* src[] = {in.constBits()};
    const int srcStride[] = {int(in.bytesPerLine())};
    sws_scale(there, src, srcStride, 0, h, yuv->data, yuv->linesize);
    uint8_t* dst[] = {out.bits()};
    const int dstStride[] = {int(out.bytesPerLine())};
    sws_scale(back, yuv->data, yuv->linesize, 0, h, dst, dstStride);
    sws_freeContext(there);
    sws_freeContext(back);
    av_frame_free(&yuv);
    return out;
}

double psnr(const QImage& a, const QImage& b)
{
    double squares = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* pb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            for (int shift : {0, 8, 16}) {
                const double d = double((pa[x] >> shift) & 0xff) - double((pb[x] >> shift) & 0xff);
                squares += d * d;
            }
    }
    const double mse = squares / (double(a.width()) * a.height() * 3);
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// The panel's part of a frame (the frame has a black line to make it even).
QImage panelPart(const QImage& frame)
{
    return frame.copy(0, 0, Form1::kClientWidth, Form1::kClientHeight).convertToFormat(QImage::Format_RGB32);
}

// A folder of its own with a settings file that has the demo's folders and
// sounds: the chime at the route set, the step sound, and the door chime
// before each announcement, waited for.
struct VideoRun : ::testing::Test {
    QTemporaryDir dir;
    velodna::testing::StartInFolder start{dir.path()};

    void SetUp() override
    {
        if (!audioModuleFolders().contains(QStringLiteral(VELODNA_AUDIO_MODULE_DIR)))
            audioModuleFolders().prepend(QStringLiteral(VELODNA_AUDIO_MODULE_DIR));
        iniEnvironment().baseName = QStringLiteral("VelodnaDar4");
        Application app;
        app.startWithoutShowing();
        OptionSet o = app.options()->options();
        o.Text2[0] = kDemo;
        o.Text2[1] = kDemo;
        o.txtSelectSound[0] = kDemo + QStringLiteral("/sounds/chime.wav");
        o.txtSelectSound[7] = kDemo + QStringLiteral("/sounds/step.wav");
        o.txtSelectSound[3] = kDemo + QStringLiteral("/sounds/doorchime.mid");
        o.Option2[0] = true; // the one step sound
        o.Option2[2] = true; // the one before-announcement sound
        o.Option7 = {true, false};
        app.options()->setOptions(o);
        app.SetProp();
        SaveIni(*app.panel(), *app.options(), linkConsole(*app.console()));
        ASSERT_TRUE(QFile::exists(dir.filePath(QStringLiteral("VelodnaDar4.in4"))));
    }

    VideoExportRequest request(int fps = 10, int dwellMs = 1000)
    {
        VideoExportRequest r;
        r.outputFile = dir.filePath(QStringLiteral("run.mp4"));
        r.route = QStringLiteral("5");
        r.fps = fps;
        r.dwellMs = dwellMs;
        return r;
    }

    QImage stopPicture(int stop)
    {
        PanelExportRequest r;
        r.outputFile = dir.filePath(QStringLiteral("stop.png"));
        r.route = QStringLiteral("5");
        r.stop = stop;
        QString err;
        QTextStream stream(&err);
        EXPECT_EQ(exportPanelPicture(r, stream), 0) << err.toStdString();
        return QImage(r.outputFile).convertToFormat(QImage::Format_RGB32);
    }
};

TEST_F(VideoRun, FramesAndSoundFollowTheRouteSetTheLampTestAndEachStop)
{
    CollectingSink sink;
    QString err;
    QTextStream stream(&err);
    VideoRunReport report;
    QElapsedTimer timer;
    timer.start();
    ASSERT_EQ(exportVideo(request(10, 1500), sink, stream, {}, nullptr, &report), 0) << err.toStdString();
    const qint64 renderMs = timer.elapsed();
    EXPECT_EQ(sink.finished, 1);
    EXPECT_EQ(sink.cancelled, 0);

    // 3 s of lamp test, then the five stops of route 5 for 1.5 s each.
    ASSERT_EQ(report.stopShownAtMs, (std::vector<qint64>{3000, 4500, 6000, 7500, 9000}));
    EXPECT_EQ(report.lengthMs, 10500);
    ASSERT_EQ(sink.frames.size(), size_t(105));
    EXPECT_EQ(sink.audio.size(), size_t(10500 * 48 * 2));
    EXPECT_EQ(sink.frames.front().size(), QSize(690, 318));
    std::printf("route 5 at 10 fps with the collecting sink: %lld ms to render, %.0f ms a stop\n",
                static_cast<long long>(renderMs), double(renderMs) / 5);

    // The lamp test: every segment lit and "系統選別中", as the panel shows it.
    {
        Application app;
        app.startWithoutShowing();
        app.panel()->setStopName(QStringLiteral("系統選別中"));
        app.panel()->lampTest();
        const QImage lampTest = renderPanelImage(*app.panel()).convertToFormat(QImage::Format_RGB32);
        for (const int frame : {0, 15, 29})
            EXPECT_TRUE(panelPart(sink.frames[size_t(frame)]) == lampTest) << "frame " << frame;
    }
    // A stop's frames are the picture the PNG export makes of it.
    for (const int stop : {1, 3}) {
        const QImage picture = stopPicture(stop);
        const qint64 frame = report.stopShownAtMs[size_t(stop - 1)] / 100 + 7;
        EXPECT_TRUE(panelPart(sink.frames[size_t(frame)]) == picture) << "stop " << stop;
    }
    EXPECT_FALSE(panelPart(sink.frames[35]) == panelPart(sink.frames[50]));

    // The chime at the route set, a step sound at each step; nothing else.
    ASSERT_EQ(report.sounds.size(), size_t(5));
    EXPECT_EQ(report.sounds[0].channel, QStringLiteral("S1"));
    EXPECT_EQ(report.sounds[0].atMs, 0);
    for (size_t k = 1; k < 5; ++k) {
        EXPECT_EQ(report.sounds[k].channel, QStringLiteral("S2"));
        EXPECT_EQ(report.sounds[k].atMs, report.stopShownAtMs[k]);
    }
    // Loud from each sound's start, silent from its end to the next one.
    for (size_t k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        const VideoRunReport::Sound& s = report.sounds[k];
        const qint64 next = k + 1 < 5 ? report.sounds[k + 1].atMs : report.lengthMs;
        ASSERT_LT(s.atMs + s.lengthMs + 20, next);
        EXPECT_GT(loudness(sink.audio, s.atMs, 50), 0.02);
        EXPECT_EQ(loudness(sink.audio, s.atMs + s.lengthMs + 10, next - s.atMs - s.lengthMs - 10), 0);
    }
}

// The run written by the real encoder and read back from the file.
TEST_F(VideoRun, TheFileHoldsTheRunItsStopsAndItsSounds)
{
    const VideoExportRequest r = request(10, 1000);
    QString err;
    QTextStream stream(&err);
    QString openError;
    const auto sink = makeVideoFileSink(r.outputFile, videoFormatFor(r), &openError);
    ASSERT_TRUE(sink) << openError.toStdString();
    VideoRunReport report;
    ASSERT_EQ(exportVideo(r, *sink, stream, {}, nullptr, &report), 0) << err.toStdString();

    // 3 s of lamp test and the five stops for 1 s each.
    QString probeError;
    const auto info = probeMedia(r.outputFile, &probeError);
    ASSERT_TRUE(info) << probeError.toStdString();
    EXPECT_EQ(info->videoCodec, QStringLiteral("h264"));
    EXPECT_EQ(info->size, QSize(690, 318));
    EXPECT_EQ(info->videoFrames, 80);
    EXPECT_NEAR(info->durationSeconds, 8.0, 0.05);
    EXPECT_EQ(info->audioCodec, QStringLiteral("aac"));
    EXPECT_EQ(info->audioRate, 48000);
    EXPECT_EQ(info->audioChannels, 2);
    EXPECT_GE(info->audioSamples, 8 * 48000);
    EXPECT_LE(info->audioSamples, 8 * 48000 + 1024);

    // A stop's frame is its PNG picture within the codec's loss: the picture
    // as the file's colour format holds it (colour at half resolution, which
    // alone costs the panel's thin saturated strokes about 34 dB), then
    // encoded and decoded.
    ASSERT_EQ(report.stopShownAtMs.size(), size_t(5));
    const QImage pictures[] = {throughYuv420(stopPicture(1)), throughYuv420(stopPicture(4))};
    QImage frames[2];
    for (const int k : {0, 1}) {
        const qint64 at = report.stopShownAtMs[k == 0 ? 0 : 3];
        frames[k] = panelPart(decodeVideoFrame(r.outputFile, at / 100 + 5, &probeError));
        ASSERT_FALSE(frames[k].isNull()) << probeError.toStdString();
    }
    EXPECT_GE(psnr(frames[0], pictures[0]), 35.0);
    EXPECT_GE(psnr(frames[1], pictures[1]), 35.0);

    // Loud where each sound starts, near silent between its end and the next.
    const auto audio = decodeAudio(r.outputFile, &probeError);
    ASSERT_TRUE(audio) << probeError.toStdString();
    ASSERT_EQ(report.sounds.size(), size_t(5));
    for (size_t k = 0; k < report.sounds.size(); ++k) {
        SCOPED_TRACE(k);
        const VideoRunReport::Sound& s = report.sounds[k];
        const qint64 next = k + 1 < report.sounds.size() ? report.sounds[k + 1].atMs : report.lengthMs;
        ASSERT_LT(s.atMs + s.lengthMs + 60, next);
        EXPECT_GT(loudness(audio->samples, s.atMs, 50), 0.02);
        EXPECT_LT(loudness(audio->samples, s.atMs + s.lengthMs + 30, next - s.atMs - s.lengthMs - 60), 0.002);
    }
}

TEST_F(VideoRun, APartOfTheRouteAtAnotherRateAndScale)
{
    CollectingSink sink;
    QString err;
    QTextStream stream(&err);
    VideoRunReport report;
    VideoExportRequest r = request(25, 1000);
    r.firstStop = 2;
    r.lastStop = 3;
    r.scale = 2;
    ASSERT_EQ(exportVideo(r, sink, stream, {}, nullptr, &report), 0) << err.toStdString();
    // Stop 2 right after the lamp test, with no sound for the step passed over.
    EXPECT_EQ(report.stopShownAtMs, (std::vector<qint64>{3000, 4000}));
    EXPECT_EQ(report.sounds.size(), size_t(2));
    EXPECT_EQ(report.lengthMs, 5000);
    ASSERT_EQ(sink.frames.size(), size_t(125));
    EXPECT_EQ(sink.audio.size(), size_t(5000 * 48 * 2));
    EXPECT_EQ(sink.frames.front().size(), QSize(1380, 634));
    const QImage frame = sink.frames[90].convertToFormat(QImage::Format_RGB32);
    const QImage picture = stopPicture(2);
    EXPECT_TRUE(frame.scaled(690, 317, Qt::IgnoreAspectRatio, Qt::FastTransformation) == picture);
}

TEST_F(VideoRun, CancellingStopsAtTheNextFrameAndLeavesNothing)
{
    CollectingSink sink;
    QString err;
    QTextStream stream(&err);
    std::atomic<bool> cancel{false};
    const auto progress = [&cancel](const VideoProgress& p) {
        if (p.stop == 2)
            cancel = true;
    };
    EXPECT_EQ(exportVideo(request(), sink, stream, progress, &cancel), kExitExportFailed);
    EXPECT_EQ(sink.cancelled, 1);
    EXPECT_EQ(sink.finished, 0);
    EXPECT_EQ(sink.frames.size(), size_t(40));
    EXPECT_TRUE(err.contains(QStringLiteral("cancelled"))) << err.toStdString();
}

TEST_F(VideoRun, RefusalsSayWhyAndOpenNoSink)
{
    struct Case {
        const char* route;
        const char* section;
        int first, last;
        const char* mentions;
    };
    const Case cases[] = {
        {"99", "", 1, 0, "Route 99"},
        {"5", "5", 1, 0, "section is beyond"},
        {"5", "", 2, 9, "Stops 2-9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mentions);
        CollectingSink sink;
        QString err;
        QTextStream stream(&err);
        VideoExportRequest r = request();
        r.route = QString::fromLatin1(c.route);
        r.section = QString::fromLatin1(c.section);
        r.firstStop = c.first;
        r.lastStop = c.last;
        EXPECT_EQ(exportVideo(r, sink, stream), kExitExportFailed);
        EXPECT_TRUE(err.contains(QString::fromLatin1(c.mentions))) << err.toStdString();
        EXPECT_TRUE(sink.frames.empty());
        EXPECT_EQ(sink.finished, 0);
    }
    // The file's folder is checked before anything is rendered.
    QString err;
    QTextStream stream(&err);
    VideoExportRequest r = request();
    r.outputFile = dir.filePath(QStringLiteral("no/such/folder/run.mp4"));
    EXPECT_EQ(runVideoExportCommand(r, stream), kExitExportFailed);
    EXPECT_TRUE(err.contains(QStringLiteral("does not exist"))) << err.toStdString();
}

TEST(VideoCommandLine, ReadsTheRequestOrRefusesTheLine)
{
    const auto args = [](std::initializer_list<const char*> list) {
        QStringList a{QStringLiteral("VelodnaDar4"), QStringLiteral("--export-video"),
                      QStringLiteral("a.mp4")};
        for (const char* s : list)
            a << QString::fromUtf8(s);
        return a;
    };
    const CommandLine full =
        parseCommandLine(args({"--route", "12", "--section", "2", "--stops", "3-7", "--fps", "60", "--scale",
                               "2", "--dwell", "2.5", "--tape", "--codec", "vp9"}));
    ASSERT_EQ(full.action, CommandLine::Action::ExportVideo) << full.text.toStdString();
    const VideoExportRequest& v = full.video;
    EXPECT_EQ(v.outputFile, QStringLiteral("a.mp4"));
    EXPECT_EQ(v.route, QStringLiteral("12"));
    EXPECT_EQ(v.section, QStringLiteral("2"));
    EXPECT_EQ(std::pair(v.firstStop, v.lastStop), std::pair(3, 7));
    EXPECT_EQ(std::tuple(v.fps, v.scale, v.dwellMs, v.tape), std::tuple(60, 2, 2500, true));
    EXPECT_EQ(v.codec, VideoCodec::Vp9Opus);
    const CommandLine defaults = parseCommandLine(args({"--route", "5"}));
    EXPECT_EQ(std::tuple(defaults.video.firstStop, defaults.video.lastStop, defaults.video.fps,
                         defaults.video.scale, defaults.video.dwellMs, defaults.video.tape),
              std::tuple(1, 0, 30, 1, 5000, false));
    EXPECT_EQ(defaults.video.codec, VideoCodec::H264Aac);

    struct Case {
        QStringList arguments;
        const char* mentions;
    };
    const Case refused[] = {
        {args({"--route", "5", "--codec", "mpeg2"}), "Codec 'mpeg2'"},
        {args({"--route", "5", "--fps", "0"}), "'0'"},
        {args({"--route", "5", "--scale", "1.5"}), "'1.5'"},
        {args({"--route", "5", "--dwell", "-1"}), "'-1'"},
        {args({"--route", "5", "--stops", "4-2"}), "'4-2'"},
        {args({"--route", "5", "--stop", "2"}), "--stops"},
        {args({}), "--route"},
        {{QStringLiteral("VelodnaDar4"), QStringLiteral("--tape")}, "--export-video"},
        {{QStringLiteral("VelodnaDar4"), QStringLiteral("--export-png"), QStringLiteral("a.png"),
          QStringLiteral("--route"), QStringLiteral("5"), QStringLiteral("--fps"), QStringLiteral("5")},
         "--export-video"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        const CommandLine line = parseCommandLine(c.arguments);
        EXPECT_EQ(line.action, CommandLine::Action::Error);
        EXPECT_TRUE(line.text.contains(QString::fromUtf8(c.mentions))) << line.text.toStdString();
    }
}

TEST_F(VideoRun, TheTapeSpeaksAfterItsChimeAndStepsWithItsAnnouncements)
{
    CollectingSink sink;
    QString err;
    QTextStream stream(&err);
    VideoRunReport report;
    VideoExportRequest r = request(10, 1000);
    r.tape = true;
    r.lastStop = 2;
    ASSERT_EQ(exportVideo(r, sink, stream, {}, nullptr, &report), 0) << err.toStdString();
    if (report.voiceMissing)
        GTEST_SKIP() << "no synthesiser or voice (tools/fetch-voices.sh)";
    // Route 5's tape: a greeting and the departure at the first stop, then
    // "次は…", which steps to the second.
    std::vector<VideoRunReport::Sound> chimes, speech;
    for (const VideoRunReport::Sound& s : report.sounds) {
        std::printf("%-6s at %6lld ms for %5lld ms\n", qPrintable(s.channel), static_cast<long long>(s.atMs),
                    static_cast<long long>(s.lengthMs));
        if (s.channel == QStringLiteral("S3"))
            chimes.push_back(s);
        if (s.channel == QStringLiteral("speech"))
            speech.push_back(s);
    }
    ASSERT_EQ(chimes.size(), size_t(3));
    ASSERT_EQ(speech.size(), size_t(3));
    ASSERT_EQ(report.stopShownAtMs.size(), size_t(2));
    for (size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        // The waited chime, then its speech; the next after the speech.
        EXPECT_EQ(speech[k].atMs, chimes[k].atMs + chimes[k].lengthMs);
        EXPECT_GT(speech[k].lengthMs, 500);
        EXPECT_GT(loudness(sink.audio, speech[k].atMs + speech[k].lengthMs / 2 - 200, 400), 0.01);
        if (k > 0) {
            EXPECT_GE(chimes[k].atMs, speech[k - 1].atMs + speech[k - 1].lengthMs);
        }
    }
    // The third announcement steps once its chime has been heard; its speech
    // goes on over the second stop, which stays at least that long.
    EXPECT_EQ(report.stopShownAtMs[1], speech[2].atMs);
    EXPECT_GE(report.lengthMs, speech[2].atMs + speech[2].lengthMs);
    EXPECT_EQ(qint64(sink.frames.size()), report.lengthMs / 100);
}

} // namespace
