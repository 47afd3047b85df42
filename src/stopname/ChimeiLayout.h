#pragma once
// Where the cells of a stop name go on the strip, and the scroll of a long
// name through the viewport, as plain state driven by elapsed time.
#include <QtGlobal>

namespace velodna {

inline constexpr int kCellHeight = 32;
inline constexpr int kStillStripHeight = 192;
inline constexpr int kMaxStillCells = 6;
// Longer names are cut to this many CP932 bytes: 500 cells make a strip of
// 16000 pixels, a bound on memory whatever a fare file holds.
inline constexpr qint32 kMaxNameBytes = 1000;

struct ChimeiLayout {
    qint32 bytes = 0; // bytes drawn, after the cut to kMaxNameBytes
    qint32 cells = 0; // complete byte pairs
    qint32 y0 = 0;    // top of the first cell
    qint32 step = 0;  // distance between cell tops
    qint32 stripHeight = kStillStripHeight;
    bool scrolls = false;

    qint32 cellTop(qint32 i) const { return y0 + step * i; } // i from 0
};

// byteLength is the name's length in CP932 bytes; mode is the control's
// Mode, which only matters for two cells.
ChimeiLayout layoutFor(qint32 byteLength, qint16 mode);

// The scroll loop of a long name. One step is one elapsed millisecond: after
// a pause of the start wait below the viewport the strip rises Speed/200
// pixels per step until its bottom edge is a whole viewport height above the
// top edge, then it goes back below the viewport and pauses again.
class ScrollState {
  public:
    // When the display thread was held up, at most this many steps are made
    // up afterwards: the strip halts with the thread instead of jumping.
    static constexpr qint64 kMaxCatchUpMs = 250;

    void start(qint64 nowMs, qint32 waitMs, double viewportHeight, double stripHeight);
    void stop() { running_ = false; }

    // Runs the steps due between the last call and nowMs. Speed and the wait
    // are read as they are now, as the console's sliders may move meanwhile.
    void advanceTo(qint64 nowMs, qint16 speed, qint32 waitMs, double viewportHeight);

    bool running() const { return running_; }
    bool pausing() const { return running_ && pausing_; }
    double top() const { return top_; }
    double stripHeight() const { return stripHeight_; }
    qint64 pauseEndsAtMs() const { return pauseEnd_; }
    int passes() const { return passes_; } // completed passes

  private:
    bool running_ = false;
    bool pausing_ = false;
    double top_ = 0;
    double stripHeight_ = 0;
    qint64 pauseEnd_ = 0;
    qint64 lastStep_ = 0; // time of the last step made
    int passes_ = 0;
};

} // namespace velodna
