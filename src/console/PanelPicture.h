#pragma once
// Reading a user's panel picture for the backlight: the file is tested,
// opened, read and decoded in separate steps so that each failure gets the
// code of what really went wrong, and a picture file can never cost more
// memory than the limits below.
#include <QByteArray>
#include <QImage>
#include <QString>
#include <functional>

class QIODevice;

namespace velodna {

// A panel picture is 691 x 317; no picture meant for it comes near these.
// A picture whose header declares a side above 4096 px is refused before
// anything is decoded, so a small file that declares 20000 x 20000 costs
// nothing. The decoder's own
// allocation limit (128 MB: a 4096 x 4096 picture at 64 bits a pixel) stops
// formats that do not declare a size up front, and a file above 80 MB is
// not read at all (a 4096 x 4096 BMP at 32 bits a pixel is 64 MB).
constexpr int kMaxPanelPictureSide = 4096;
constexpr int kPanelPictureAllocationLimitMb = 128;
constexpr qint64 kMaxPanelPictureFileBytes = qint64(80) * 1024 * 1024;

enum class PictureOutcome {
    Loaded,
    Missing, // the existence test said no: nothing to load, nothing to report
    Failed,
};

struct PictureLoad {
    PictureOutcome outcome = PictureOutcome::Missing;
    QImage image; // when Loaded
    int code = 0; // failure code when Failed
};

// The existence test: the path names an existing file. An empty path or a
// folder names none.
bool panelPictureExists(const QString& path);

// Runs between the existence test and the open, so a test can take the
// file away or change it in that gap.
using BeforeOpenHook = std::function<void()>;

// Existence test, open, read, decode.
PictureLoad loadPanelPicture(const QString& path, const BeforeOpenHook& beforeOpen = {});
// Read and decode from an open device; a failed read is a device error.
PictureLoad readPanelPicture(QIODevice& device);
// Decode bytes already read.
PictureLoad decodePanelPicture(const QByteArray& bytes);

// The message box for a failed load: title, and the text with the code and
// the hint that goes with it.
QString pictureFailureTitle();
QString pictureFailureMessage(int code);
// The hint alone; empty for a code that has none.
QString pictureFailureText(int code);

} // namespace velodna
