#pragma once
// Where a rendered route run goes: one video frame after another at a fixed
// rate, and the sound as interleaved stereo samples at a fixed rate, both from
// the run's start. The encoder writes them into a file; tests collect them.
#include <QImage>
#include <QSize>
#include <QString>
#include <QtGlobal>

namespace velodna {

enum class VideoCodec {
    H264Aac, // H.264 video and AAC sound in MP4
    Vp9Opus, // VP9 video and Opus sound in WebM
};

struct VideoFormat {
    QSize size;   // of every frame, in pixels (even numbers)
    int fps = 30; // frames a second
    int audioRate = 48000;
    int channels = 2;
    VideoCodec codec = VideoCodec::H264Aac;
};

class VideoSink {
  public:
    virtual ~VideoSink() = default;
    // The next frame, shown for 1/fps s; converted to the sink's format.
    // False on a failure, with error() telling why; nothing more is taken.
    virtual bool addFrame(const QImage& frame) = 0;
    // The next `frames` sample frames (channels floats each, -1..1).
    virtual bool addAudio(const float* interleaved, qint64 frames) = 0;
    // Everything taken is written out; for a file, it appears under its name
    // only now. False on a failure, and then nothing is left behind.
    virtual bool finish() = 0;
    // Gives up: nothing is left behind.
    virtual void cancel() = 0;
    virtual QString error() const = 0;
};

} // namespace velodna
