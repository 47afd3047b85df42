#include "common/ui/WindowFrame.h"

#include <QEvent>
#include <QMargins>
#include <QWidget>
#include <QWindow>

namespace velodna {

namespace {

const char kPendingName[] = "velodna-frame-placement";

// Asked of the window system each time: the widget's own copy is refreshed
// only when the window moves, and a window manager may frame a window
// without moving it.
QMargins frameMargins(const QWidget& w)
{
    const QWindow* handle = w.windowHandle();
    return handle ? handle->frameMargins() : QMargins();
}

// Places the window itself (the frame's inside) so that the frame's corner
// lies at point, by the frame as it is known now.
void placeInside(QWidget& w, QPoint point, FrameCorner corner)
{
    const QMargins m = frameMargins(w);
    const QPoint frameSize(m.left() + w.width() + m.right(), m.top() + w.height() + m.bottom());
    const QPoint topLeft = corner == FrameCorner::BottomRight ? point - frameSize : point;
    // Before the window is made, the toolkit takes a move as the frame's
    // place and asks the window manager to put the frame there.
    if (!w.testAttribute(Qt::WA_WState_Created)) {
        w.move(topLeft);
        return;
    }
    const QPoint inside = topLeft + QPoint(m.left(), m.top());
    if (inside != w.geometry().topLeft() || !w.testAttribute(Qt::WA_Moved))
        w.setGeometry(QRect(inside, w.size()));
}

// Places the window again once the window manager has framed it. The
// manager tells of the frame some time after the window is shown, and
// not always with a move of the window: the watch looks at each of the
// window's moves, resizes, paints and activations until the frame is there.
class PendingPlacement : public QObject {
  public:
    PendingPlacement(QWidget& w, QPoint point, FrameCorner corner)
        : QObject(&w), window_(w), point_(point), corner_(corner)
    {
        setObjectName(QLatin1String(kPendingName));
        w.installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (watched != &window_ || done_)
            return false;
        switch (e->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Paint:
        case QEvent::WindowActivate:
            break;
        default:
            return false;
        }
        if (frameMargins(window_).isNull())
            return false;
        done_ = true;
        window_.removeEventFilter(this);
        placeInside(window_, point_, corner_);
        deleteLater();
        return false;
    }

  private:
    QWidget& window_;
    QPoint point_;
    FrameCorner corner_;
    bool done_ = false;
};

} // namespace

QRect frameRect(const QWidget& w)
{
    return w.geometry().marginsAdded(frameMargins(w));
}

QPoint framePosition(const QWidget& w)
{
    return frameRect(w).topLeft();
}

void placeFrame(QWidget& w, QPoint point, FrameCorner corner)
{
    delete w.findChild<PendingPlacement*>(QLatin1String(kPendingName), Qt::FindDirectChildrenOnly);
    placeInside(w, point, corner);
    // A window without a frame is its own frame, and stays so.
    if (frameMargins(w).isNull() && !w.windowFlags().testFlag(Qt::FramelessWindowHint))
        new PendingPlacement(w, point, corner);
}

} // namespace velodna
