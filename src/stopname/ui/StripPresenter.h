#pragma once
// How the stop-name strip reaches the screen. The control keeps the strip's
// drawing, its top and the one scroll state; a presenter shows them. The
// control always paints its viewport as the picture beneath; a presenter
// decides what a scroll step costs:
//   PaintedStrip  the control paints the band the strip uncovers;
//   WindowStrip   the X server moves a window of its own (no paint at all);
//   PresentStrip  a long name's frames are queued in the X server ahead of
//                 time, and the control wakes about twice a second.
// Which one is made is settled when the control is made (makeStripPresenter).
#include "stopname/ChimeiLayout.h"

#include <QImage>
#include <QRect>
#include <QRgb>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace velodna {

class StripPresenter {
  public:
    // What the presenter shows; read whenever it is told of a change. None of
    // these change the control.
    struct Source {
        QWidget* viewport = nullptr;          // the widget the area lies in
        std::function<const QImage&()> strip; // Format_RGB32
        std::function<int()> top;             // the strip's top inside the area
        std::function<QRgb()> background;     // of the area around the strip
        std::function<QRect()> area;          // in the viewport's coordinates
    };

    // The pace a pass of frames is worked out at (ScrollState::advanceTo).
    struct Pace {
        qint16 speed = 5;
        qint32 waitMs = 0;
        double viewportHeight = 0;
    };

    virtual ~StripPresenter() = default;

    // The strip moved by dy pixels to the source's top.
    virtual void moved(int dy) = 0;
    // The strip's drawing or height changed; the control has asked for its
    // own repaint already.
    virtual void stripChanged() {}
    virtual void backgroundChanged() {}
    // The area may have moved inside the viewport.
    virtual void areaChanged() {}

    // True while something other than the control's painting stands for
    // the strip on the screen, so a scroll step paints nothing.
    virtual bool shownElsewhere() const { return false; }

    // Starts showing the frames of the running pass by itself, worked out on
    // a copy of scroll; false where it cannot. onStopped runs when anything
    // but stopQueue() takes the frames back.
    virtual bool startQueue(const ScrollState& scroll, Pace pace, std::function<void()> onStopped)
    {
        Q_UNUSED(scroll);
        Q_UNUSED(pace);
        Q_UNUSED(onStopped);
        return false;
    }
    virtual bool queueing() const { return false; }
    // Queues the frames up to a little after nowMs (the control's clock).
    virtual void topUpQueue(qint64 nowMs) { Q_UNUSED(nowMs); }
    // Takes back what is queued; the strip is shown at the source's top.
    virtual void stopQueue() {}
    // The time of the last frame queued, on the control's clock; the frames
    // up to it are shown whatever the control's thread does meanwhile.
    virtual std::optional<qint64> queuedUntilMs() const { return std::nullopt; }
    // The time of the first frame past the pass, once the queue reached it.
    virtual std::optional<qint64> passEndMs() const { return std::nullopt; }
};

// The best presenter this platform offers: the Present queue on X with the
// Present extension built in, a clock that runs with CLOCK_MONOTONIC and
// VELODNA_NO_PRESENT unset; the window mover on X otherwise; elsewhere the
// control's painting. The X ones fall back to painting wherever their
// windows could not show what painting would.
std::unique_ptr<StripPresenter> makeStripPresenter(StripPresenter::Source source);

} // namespace velodna
