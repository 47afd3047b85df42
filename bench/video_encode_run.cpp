// The pictures and sound of bench/video_encode.sh: a panel-sized picture
// sequence (fares that change at every stop, a stop name scrolling across)
// and a chime at every stop, encoded through our encoder or handed out raw
// for the ffmpeg command, the floor.
//
//   video_encode_run encode OUT SECONDS h264|vp9   encodes into OUT
//   video_encode_run frames SECONDS                raw BGRA frames to stdout
//   video_encode_run audio SECONDS FILE            raw f32le stereo into FILE
#include "video/VideoEncoder.h"

#include <QFile>
#include <QGuiApplication>
#include <QPainter>

#include <cmath>
#include <cstdio>
#include <unistd.h>
#include <vector>

namespace {

using namespace velodna;

constexpr int kFps = 30;
constexpr int kRate = 48000;
// Both the picture and the chime take their stop length from here, so they change together: 5 s is
// 150 frames at 30 fps and 240000 sample frames at 48 kHz.
constexpr int kStopSeconds = 5;
const QSize kSize(690, 318);

// The stops' pictures are drawn once, so the encoder is what is measured.
class Pictures {
  public:
    Pictures()
    {
        for (int stop = 0; stop < kStops; ++stop) {
            QImage image(kSize, QImage::Format_RGB32);
            image.fill(qRgb(24, 24, 28));
            QPainter p(&image);
            QFont font = p.font();
            font.setPixelSize(18);
            font.setBold(true);
            p.setFont(font);
            for (int cell = 0; cell < 70; ++cell) {
                // Ten columns by seven rows. The last cell ends at x 682 and y 228, inside the
                // picture and above the scrolling strip, which starts at y 252.
                const QRect r(8 + (cell % 10) * 68, 8 + (cell / 10) * 32, 62, 28);
                p.fillRect(r, QColor(40, 10, 8));
                p.setPen(QColor(255, 110, 20));
                // The fares run from 170 to 390 and wrap after 23 cells. Moving on one stop shifts
                // the sequence by one cell, so every cell shows a new number.
                p.drawText(r, Qt::AlignRight | Qt::AlignVCenter,
                           QString::number(170 + 10 * ((cell + stop) % 23)));
            }
            stops_.push_back(image);
        }
        strip_ = QImage(kSize.width() * 3, 60, QImage::Format_RGB32);
        strip_.fill(qRgb(0, 0, 0));
        QPainter p(&strip_);
        QFont font = p.font();
        font.setPixelSize(44);
        p.setFont(font);
        p.setPen(QColor(120, 255, 120));
        p.drawText(strip_.rect(), Qt::AlignVCenter | Qt::AlignLeft,
                   QStringLiteral("次は 市役所前 Next City Hall 次は 中央公園 Next Central Park 次は 駅前"));
    }

    // The result refers to a member that the next call overwrites, so a caller has to be done with
    // one frame before asking for the next.
    const QImage& frame(qint64 index)
    {
        const int stop = int(index / (kFps * kStopSeconds)) % kStops;
        // The assignment shares the stop's pixels. Opening the painter detaches the copy, so the
        // strip is never drawn into the stored picture.
        frame_ = stops_[size_t(stop)];
        QPainter p(&frame_);
        // The strip moves 4 pixels a frame and starts over after 345 frames (1380 / 4), whatever
        // the stop. The largest offset, 1376, plus the width of 690 still lies within the strip's
        // 2070 pixels.
        const int offset = int(index * 4 % (strip_.width() - kSize.width()));
        p.drawImage(QPoint(0, kSize.height() - 66), strip_, QRect(offset, 0, kSize.width(), 60));
        return frame_;
    }

  private:
    static constexpr int kStops = 6;
    std::vector<QImage> stops_;
    QImage strip_;
    QImage frame_;
};

// A two-note chime at the start of every stop, silence between.
void sound(qint64 from, qint64 frames, std::vector<float>& out)
{
    out.resize(size_t(frames) * 2);
    for (qint64 i = 0; i < frames; ++i) {
        // The position counts from the start of the run, not of this block, so consecutive blocks
        // join without a jump.
        const qint64 at = (from + i) % (qint64(kRate) * kStopSeconds);
        const double t = double(at) / kRate;
        double v = 0;
        // The pitch changes at 0.6 s, where both tones have finished whole cycles (396 and 330),
        // so the wave passes through zero there. By 1.2 s the decay has brought the level down to
        // about 0.01.
        if (t < 1.2)
            v = 0.4 * std::exp(-3 * t) * std::sin(2 * M_PI * (t < 0.6 ? 660.0 : 550.0) * t);
        out[size_t(i) * 2] = out[size_t(i) * 2 + 1] = float(v);
    }
}

int encode(const QString& out, int seconds, VideoCodec codec)
{
    VideoFormat format;
    format.size = kSize;
    format.fps = kFps;
    format.codec = codec;
    QString error;
    auto sink = openVideoFile(out, format, &error);
    if (!sink) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    Pictures pictures;
    std::vector<float> audio;
    for (qint64 i = 0; i < qint64(seconds) * kFps; ++i) {
        // Each block is the difference of two running positions, 1600 sample frames here. A rate
        // that did not divide evenly would still not drift from the picture.
        const qint64 from = i * kRate / kFps;
        sound(from, (i + 1) * kRate / kFps - from, audio);
        if (!sink->addFrame(pictures.frame(i)) || !sink->addAudio(audio.data(), qint64(audio.size() / 2))) {
            std::fprintf(stderr, "%s\n", qPrintable(sink->error()));
            return 1;
        }
    }
    if (!sink->finish()) {
        std::fprintf(stderr, "%s\n", qPrintable(sink->error()));
        return 1;
    }
    return 0;
}

// A pipe may take fewer bytes than offered, so the rest is offered again until nothing is left. A
// result of zero or less counts as failure.
bool writeAll(int fd, const void* data, size_t size)
{
    const auto* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n <= 0)
            return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

int frames(int seconds)
{
    Pictures pictures;
    for (qint64 i = 0; i < qint64(seconds) * kFps; ++i) {
        const QImage& f = pictures.frame(i);
        // Rows of 32-bit pixels have no padding, so the buffer goes out whole: 690 x 318 x 4 =
        // 877680 bytes a frame.
        if (!writeAll(1, f.constBits(), size_t(f.sizeInBytes())))
            return 1;
    }
    return 0;
}

int audio(int seconds, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 1;
    std::vector<float> samples;
    // One call makes the whole run, with the samples that encode() makes block by block.
    sound(0, qint64(seconds) * kRate, samples);
    const auto bytes = qint64(samples.size() * sizeof(float));
    return file.write(reinterpret_cast<const char*>(samples.data()), bytes) == bytes ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform while the application object is constructed, so this has to come
    // first. No display is then needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The count includes the program's name. Any codec word other than vp9 selects H.264, and a
    // duration that is not a number becomes 0, which gives no frames.
    if (args.size() == 5 && args[1] == QLatin1String("encode"))
        return encode(args[2], args[3].toInt(),
                      args[4] == QLatin1String("vp9") ? VideoCodec::Vp9Opus : VideoCodec::H264Aac);
    if (args.size() == 3 && args[1] == QLatin1String("frames"))
        return frames(args[2].toInt());
    if (args.size() == 4 && args[1] == QLatin1String("audio"))
        return audio(args[2].toInt(), args[3]);
    std::fprintf(
        stderr,
        "usage: video_encode_run encode OUT SECONDS h264|vp9 | frames SECONDS | audio SECONDS FILE\n");
    return 2;
}
