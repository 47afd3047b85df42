// The floor of the whole export of a route run: the same run as
// `--export-video --route 12 --section 1` from data/demo with no settings
// file, its frames written raw (BGRA) to standard output and its sound raw
// (f32le, 48 kHz stereo) into a file, for the ffmpeg command to encode
// (bench/video_export.sh).
// usage: video_route_raw AUDIO_FILE > frames.bgra
#include "app/VideoExport.h"
#include "options/ui/mdlIniIo.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>
#include <unistd.h>

using namespace velodna;

namespace {

class RawSink final : public VideoSink {
  public:
    explicit RawSink(QFile& audio) : audio_(audio) {}
    bool addFrame(const QImage& frame) override
    {
        const QImage rgb = frame.convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < rgb.height(); ++y)
            if (!writeAll(rgb.constScanLine(y), size_t(rgb.width()) * 4))
                return false;
        return true;
    }
    bool addAudio(const float* interleaved, qint64 count) override
    {
        const qint64 bytes = count * 2 * qint64(sizeof(float));
        return audio_.write(reinterpret_cast<const char*>(interleaved), bytes) == bytes;
    }
    bool finish() override { return audio_.flush(); }
    void cancel() override {}
    QString error() const override { return QStringLiteral("cannot write"); }

  private:
    static bool writeAll(const uchar* data, size_t left)
    {
        while (left > 0) {
            const ssize_t n = ::write(1, data, left);
            if (n <= 0)
                return false;
            data += n;
            left -= size_t(n);
        }
        return true;
    }
    QFile& audio_;
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: video_route_raw AUDIO_FILE > frames.bgra\n");
        return 2;
    }
    QFile audio(QString::fromLocal8Bit(argv[1]));
    if (!audio.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    QTemporaryDir dir;
    iniEnvironment().exeFolder = dir.path();
    iniEnvironment().fallbackFolder = dir.path();
    VideoExportRequest r;
    r.route = QStringLiteral("12");
    r.fareFolder = QStringLiteral(VELODNA_SOURCE_DIR "/data/demo");
    r.fareFolderGiven = true;
    RawSink sink(audio);
    QString err;
    QTextStream stream(&err);
    const int status = exportVideo(r, sink, stream);
    if (status != 0)
        std::fprintf(stderr, "%s\n", qPrintable(err));
    return status;
}
