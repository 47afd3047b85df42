#pragma once
// A route run rendered as a video without a screen: the windows are built
// and the settings file read as at a normal start, and a console session of
// its own runs the route on a clock that moves only from frame to frame. The
// route set and the lamp test, then each stop: its step sound, fares, digits
// and name (scrolling as on the panel), with the tape its before-announcement
// sound and speech, then the dwell. Every frame is the panel's own picture at
// that moment; every sound is mixed in at its moment. Nothing waits in real
// time but the speech synthesis.
#include "video/VideoSink.h"

#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class QTextStream;

namespace velodna {

struct VideoExportRequest {
    QString outputFile;
    QString route;   // as typed on the keypad: 1 to 5 digits
    QString section; // 1 to 3 digits; empty means section 1
    // The stops shown, counted from the section's first as 1; lastStop 0
    // goes to the route's end. The stops before firstStop are passed over
    // without being shown.
    int firstStop = 1;
    int lastStop = 0;
    int fps = 30;
    int scale = 1;      // integer magnification, as in full screen
    int dwellMs = 5000; // the time each stop is shown at least
    bool tape = false;  // speak the announcements and step by the tape
    VideoCodec codec = VideoCodec::H264Aac;
    QString fareFolder; // used when fareFolderGiven, else the options' one
    bool fareFolderGiven = false;
    QString tapeFolder; // used when tapeFolderGiven, else the options' one
    bool tapeFolderGiven = false;
};

// The frames' size and the sound's format for a request: the panel scaled,
// made even in both directions (a black line added where it is odd).
VideoFormat videoFormatFor(const VideoExportRequest& request);

struct VideoProgress {
    int stop = 0;       // the stop on display, 1 to stops
    int stops = 0;      // how many the run shows
    qint64 videoMs = 0; // rendered so far
    double done = 0;    // of the whole run, 0 to 1, by stops and dwells
};
using VideoProgressFn = std::function<void(const VideoProgress&)>;

// What a run was made of, for the terminal and for tests.
struct VideoRunReport {
    qint64 frames = 0;
    qint64 lengthMs = 0;
    // The moment each stop shown came on the panel, in order.
    std::vector<qint64> stopShownAtMs;
    struct Sound {
        QString channel; // "S1".."S4", or "speech"
        qint64 atMs;
        qint64 lengthMs;
    };
    std::vector<Sound> sounds;
    bool voiceMissing = false; // with the tape: nothing could speak
};

// Renders the run into sink, which must take videoFormatFor(request). Returns
// 0, or kExitExportFailed with the reason on err; a refused or cancelled run
// has called sink.cancel(), a finished one sink.finish().
int exportVideo(const VideoExportRequest& request, VideoSink& sink, QTextStream& err,
                const VideoProgressFn& progress = {}, const std::atomic<bool>* cancel = nullptr,
                VideoRunReport* report = nullptr);

// The video file's encoder; null with the reason in error when it cannot be
// opened.
std::unique_ptr<VideoSink> makeVideoFileSink(const QString& path, const VideoFormat& format, QString* error);

// The command line's export: the run into a file through makeVideoFileSink,
// a progress line on a terminal, then the file's length and size. Returns
// the exit status.
int runVideoExportCommand(const VideoExportRequest& request, QTextStream& err);

} // namespace velodna
