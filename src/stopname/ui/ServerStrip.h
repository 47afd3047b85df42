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
// itself.
#include <QImage>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QRgb>
#include <functional>
#include <vector>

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
    quint32 refusedParent_ = 0; // a window whose visual cannot take the strip
};

} // namespace velodna
