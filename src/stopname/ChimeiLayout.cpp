/*
 * Places the cells of a stop name on its strip and moves a long name upward as time passes.
 * layoutFor() turns a byte count into spacing, strip height and whether to scroll. ScrollState
 * then needs start() before advanceTo(), which runs the millisecond steps due and starts a new
 * pause after each pass.
 */
#include "stopname/ChimeiLayout.h"

namespace velodna {

ChimeiLayout layoutFor(qint32 byteLength, qint16 mode)
{
    ChimeiLayout l;
    l.bytes = qBound(0, byteLength, kMaxNameBytes);
    // An odd last byte makes no cell: 7 bytes give 3 cells.
    l.cells = l.bytes / 2;
    switch (l.cells) {
    case 0: // a single one-byte character
        l.y0 = 0, l.step = 0;
        break;
    case 1:
        l.y0 = 80, l.step = 0;
        break;
    case 2:
        if (mode == 2)
            l.y0 = 48, l.step = 64;
        else
            l.y0 = 32, l.step = 96;
        break;
    case 3:
        l.y0 = 16, l.step = 64;
        break;
    case 4:
        l.y0 = 8, l.step = 48;
        break;
    case 5:
        l.y0 = 4, l.step = 38;
        break;
    default:
        l.y0 = 0, l.step = kCellHeight;
        break;
    }
    l.scrolls = l.cells > kMaxStillCells;
    l.stripHeight = l.scrolls ? kCellHeight * l.cells : kStillStripHeight;
    return l;
}

void ScrollState::start(qint64 nowMs, qint32 waitMs, double viewportHeight, double stripHeight)
{
    running_ = true;
    pausing_ = true;
    top_ = viewportHeight;
    stripHeight_ = stripHeight;
    pauseEnd_ = nowMs + qMax<qint32>(0, waitMs);
    lastStep_ = pauseEnd_;
    passes_ = 0;
}

void ScrollState::advanceTo(qint64 nowMs, qint16 speed, qint32 waitMs, double viewportHeight)
{
    if (!running_)
        return;
    if (pausing_) {
        if (nowMs < pauseEnd_)
            return;
        pausing_ = false;
        lastStep_ = pauseEnd_;
    }
    // After a gap of 1000 ms just 250 steps are run and the other 750 dropped.
    if (nowMs - lastStep_ > kMaxCatchUpMs)
        lastStep_ = nowMs - kMaxCatchUpMs;
    const double perStep = speed / 200.0;
    while (lastStep_ < nowMs) {
        ++lastStep_;
        top_ -= perStep;
        // With a viewport of 192 and a strip of 320, a pass runs from 192 to -512.
        if (top_ + stripHeight_ <= -viewportHeight) {
            top_ = viewportHeight;
            ++passes_;
            pausing_ = true;
            pauseEnd_ = lastStep_ + qMax<qint32>(0, waitMs);
            if (nowMs < pauseEnd_)
                return;
            pausing_ = false;
            lastStep_ = pauseEnd_;
        }
    }
}

} // namespace velodna
