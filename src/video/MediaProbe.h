#pragma once
// Reads a video file back: what its streams hold, a picture at a frame
// index, and the whole sound. For the tests and checks of what the encoder
// wrote; every answer decodes, so frame and sample counts are the decoder's.
#include <QImage>
#include <QSize>
#include <QString>
#include <optional>
#include <vector>

namespace velodna {

struct MediaInfo {
    double durationSeconds = 0; // as the container gives it
    QString videoCodec;         // FFmpeg's short names: "h264", "vp9"
    QSize size;
    double fps = 0;
    qint64 videoFrames = 0; // pictures the decoder gave
    QString audioCodec;     // "aac", "opus"; empty without a sound stream
    int audioRate = 0;
    int audioChannels = 0;
    qint64 audioSamples = 0; // sample frames the decoder gave
};

// Null with *error when the file cannot be opened or has no video stream.
std::optional<MediaInfo> probeMedia(const QString& path, QString* error);

// The picture with index (0 the first) as RGB32; null past the end.
QImage decodeVideoFrame(const QString& path, qint64 index, QString* error);

struct DecodedAudio {
    int rate = 0;
    int channels = 0;
    std::vector<float> samples; // interleaved
};
// All of the first sound stream; nullopt without one.
std::optional<DecodedAudio> decodeAudio(const QString& path, QString* error);

} // namespace velodna
