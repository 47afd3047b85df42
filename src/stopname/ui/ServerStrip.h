#pragma once
// The stop-name strip shown by the X server itself: a viewport window inside
// the bevel and, inside it, a strip window whose background is the strip's
// drawing. A scroll step is then one move of the strip window, which the
// server carries out by copying what is on the screen and filling what is
// uncovered from the two backgrounds; nothing is painted by the program and
// nothing waits for a reply.
//
// Used only where it shows exactly what painting would: on the xcb platform,
// at a device pixel ratio of 1, in a top-level window of the window system
// (not one carried by a graphics view, as in the panel's full screen), with
// no widget standing above the viewport, and when that window's visual takes
// the strip's pixels as they are. Elsewhere the control paints the strip
// itself. It also paints itself until its first paint has been shown: the
// windows are made just after it, so their round trips to the server do not
// hold up the first frame of the window around it.
//
// While a pass of a long name runs, its frames can also be queued in the
// server ahead of time (the Present extension, on a connection of our own):
// a present window over the viewport window shows a padded copy of the
// strip at each frame's offset, and the program wakes about twice a second
// instead of every frame. Destroying that window drops whatever is still
// queued, which is how any change takes the frames back.
#include <QImage>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QRgb>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QSocketNotifier;
class QWidget;
class QWindow;

namespace velodna {

class ServerStrip : public QObject {
  public:
    // What the windows show; read whenever they are made or told of a change.
    struct Source {
        std::function<const QImage&()> strip; // Format_RGB32
        std::function<int()> top;             // the strip's top inside the area
        std::function<QRgb()> background;     // of the area around the strip
        std::function<QRect()> area;          // in the viewport widget's coordinates
    };

    // viewport is the widget the area lies in. onActiveChanged runs when the
    // windows start or stop showing the strip; when they stop, the control's
    // own painting has to be brought up to date.
    ServerStrip(QWidget* viewport, Source source, std::function<void(bool)> onActiveChanged);
    ~ServerStrip() override;

    // True while the windows exist and stand for the control's painting.
    bool active() const { return xViewport_ != 0; }
    // True while they are on the screen as well.
    bool mapped() const { return mapped_; }

    // The strip's drawing or height changed: sent to the server again.
    void stripChanged();
    // The strip moved to the source's top.
    void topChanged();
    void backgroundChanged();
    // Works out again whether the windows can be used and where they go.
    void sync();

    // The strip's whole-pixel top at a time of the control's clock, asked for
    // frame after frame in rising order; nothing once the pass has ended.
    using TopAt = std::function<std::optional<int>(qint64 ms)>;
    // Starts queueing the frames of a pass; false where it cannot (no
    // Present extension, VELODNA_NO_PRESENT=1, windows not on the screen,
    // a clock of the control's own). onStopped runs when anything takes the
    // frames back except stopPresenting().
    bool startPresenting(TopAt topAt, std::function<void()> onStopped);
    // Queues the frames up to about half a second after nowMs.
    void topUpPresents(qint64 nowMs);
    // Takes back what is queued; the strip window shows the source's top.
    void stopPresenting();
    bool presenting() const { return presentWindow_ != 0; }
    // The time of the last frame queued, on the control's clock.
    qint64 presentedUntilMs() const { return queuedUntilMs_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool usable(QWidget* top) const;
    bool coveredBySiblings(QWidget* top) const;
    bool create(QWidget* top);
    void destroyWindows();
    void place();
    void upload();
    void watch();
    bool openPresent();
    void closePresent();
    void withdrawPresents(bool report);
    void readPresentEvents();
    bool drainPresentEvents(); // true when the frame clock has just become known
    int presentPadding() const;
    void uploadPresentPixmap();
    void askForFrameClock();

    QWidget* widget_;
    Source source_;
    std::function<void(bool)> onActiveChanged_;
    std::vector<QPointer<QObject>> watched_;
    QPointer<QWindow> surface_; // the top-level window the X windows live in

    // X resources on Qt's own connection, 0 when not made.
    void* connection_ = nullptr;
    quint32 parent_ = 0;
    quint32 xViewport_ = 0;
    quint32 xStrip_ = 0;
    quint32 pixmap_ = 0;
    quint32 gc_ = 0;
    quint8 depth_ = 0;
    quint32 alpha_ = 0; // set in every pixel of a 32-bit visual
    QSize pixmapSize_;
    // What the server was last told, so unchanged values cost no request.
    QRect placed_;
    QPoint stripOffset_; // of the strip's top-left corner in the viewport window, at top 0
    QPoint stripPos_;
    QSize stripSize_;
    bool mapped_ = false;
    bool syncing_ = false;
    bool firstPaintShown_ = false;
    quint32 refusedParent_ = 0; // a window whose visual cannot take the strip

    // The presenting, on a connection of our own so that its events come to
    // us and not to Qt; 0 or null when not made.
    void* presentConnection_ = nullptr;
    bool presentMissing_ = false; // the extension or the connection failed
    std::unique_ptr<QSocketNotifier> presentEvents_;
    quint8 presentOpcode_ = 0;
    quint32 presentViewport_ = 0; // the viewport window the two below are in
    quint32 clockWindow_ = 0;     // unmapped; its NotifyMSC events give the frame clock
    quint32 presentWindow_ = 0;   // mapped over the viewport while frames are queued
    quint32 presentPixmap_ = 0;   // the strip padded with the background
    quint32 presentGc_ = 0;
    QSize presentPixmapSize_;
    int presentPad_ = 0;         // rows of background above the strip in the pixmap
    bool presentPixmapFresh_ = false;
    TopAt topAt_;
    std::function<void()> onPresentStopped_;
    // The frame clock: a frame counter (MSC) and its time in microseconds of
    // CLOCK_MONOTONIC, with the interval between frames.
    bool clockKnown_ = false;
    quint64 anchorUst_ = 0, anchorMsc_ = 0;
    double frameUs_ = 1e6 / 60;
    qint64 clockOffsetMs_ = 0; // the control's clock minus CLOCK_MONOTONIC
    qint64 clockAskedAtMs_ = -1; // a NotifyMSC not yet answered
    quint64 queuedMsc_ = 0;      // the last frame asked for, 0 before the first
    int queuedTop_ = 0;
    qint64 queuedUntilMs_ = 0;
    bool passEnded_ = false;
};

} // namespace velodna
