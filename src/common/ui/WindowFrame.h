#pragma once
// A window's place, as the settings file keeps it and the start-up sets it,
// is the outer corner of its frame: the border and caption a window manager
// draws around it, or the window itself where nothing draws one. The
// manager frames a window some time after it is first shown; till then the
// toolkit takes the frame to be the window itself, and a place set by the
// window's own corner would be off by the frame's border and caption.
#include <QPoint>
#include <QRect>

class QWidget;

namespace velodna {

enum class FrameCorner {
    TopLeft,     // the frame's top-left pixel lies on the point
    BottomRight, // the frame ends just before the point, as at a screen's right and bottom edges
};

// The outer rectangle of w's frame, and its top-left corner.
QRect frameRect(const QWidget& w);
QPoint framePosition(const QWidget& w);

// Moves the top-level window w so that its frame's corner lies at point. A
// window whose frame is not known yet is placed as if it had none, and
// placed again once the window manager has framed it; a later call replaces
// that pending one.
void placeFrame(QWidget& w, QPoint point, FrameCorner corner = FrameCorner::TopLeft);

} // namespace velodna
