#pragma once
// A rendered run written to a video file through FFmpeg's libraries.
//
// H.264 with AAC goes into MP4, VP9 with Opus into WebM; pictures become
// yuv420p at a constant frame rate. Frames and sound are encoded as they
// arrive, so memory does not grow with the run. The file is written under a
// temporary name beside the target and renamed into place by finish(); a
// failure or cancel() removes it, so nothing half-written is ever left.
//
// The encoders work on a thread of their own behind a short queue, so the
// caller (one thread) can draw the next picture meanwhile; a failure there
// comes back from the next call. Pictures and sound should come roughly
// side by side: the file interleaves them, and holds back what runs ahead
// of the other stream (up to about ten seconds' worth).
#include "video/VideoSink.h"

#include <QString>
#include <memory>

namespace velodna {

// An encoder writing path in format, or null with *error saying why: a size
// that is not even, a folder for a path, a folder that cannot be written.
std::unique_ptr<VideoSink> openVideoFile(const QString& path, const VideoFormat& format, QString* error);

// The file name ending a format's files are usually given ("mp4", "webm").
QString videoFileSuffix(VideoCodec codec);

} // namespace velodna
