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
// the strip's pixels as they are. Elsewhere the control's painting shows the
// strip (PaintedStrip). It also paints until its first paint has been shown:
// the windows are made just after it, so their round trips to the server do
// not hold up the first frame of the window around it.
#include "stopname/ui/PaintedStrip.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QSize>

#include <vector>

struct xcb_connection_t;
class QWindow;

namespace velodna {

class WindowStrip : public QObject, public PaintedStrip {
  public:
    explicit WindowStrip(Source source);
    ~WindowStrip() override;

    void moved(int dy) override;
    void stripChanged() override;
    void backgroundChanged() override;
    void areaChanged() override { sync(); }
    // True while the windows exist and stand for the control's painting.
    bool shownElsewhere() const override { return xViewport_ != 0; }
    // True while they are on the screen as well.
    bool mapped() const { return mapped_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

    // Hooks for a presenter that shows frames over the viewport window.
    // The windows are about to go.
    virtual void windowsGoing() {}
    // The viewport window moved, changed size or was unmapped.
    virtual void placeChanged() {}
    // The strip's drawing or the background changed in the server.
    virtual void drawingChanged() {}
    // While true, the strip window is left where it is: something over it
    // shows the strip.
    virtual bool stripCovered() const { return false; }
    // Puts the strip window at a top and waits until the server has done so.
    void moveStripWindowNow(int top);

    // Qt's connection, on the xcb platform.
    static xcb_connection_t* qtConnection();
    // A strip drawing into a drawable at row top, in as many requests as the
    // server's request size needs.
    static void putImage(xcb_connection_t* c, quint32 target, quint32 gc, quint8 depth, const QImage& image,
                         int top);
    // A pixmap of the given size: the one held if it has that size, else a new one.
    static void ensurePixmap(xcb_connection_t* c, quint32& pixmap, QSize& held, const QSize& size,
                             quint32 onScreenOf, quint8 depth);

    quint32 viewportWindow() const { return xViewport_; }
    quint8 depth() const { return depth_; }
    quint32 backPixel() const; // the background in the visual's pixel form
    QRect placed() const { return placed_; }
    QPoint stripOffset() const { return stripOffset_; }
    int stripWindowTop() const { return stripPos_.y() - stripOffset_.y(); }

  private:
    void sync();
    bool usable(QWidget* top) const;
    bool coveredBySiblings(QWidget* top) const;
    bool create(QWidget* top);
    void destroyWindows();
    void place();
    void upload();
    void watch();

    QWidget* widget_;
    std::vector<QPointer<QObject>> watched_;
    QPointer<QWindow> surface_; // the top-level window the X windows live in

    // X resources on Qt's own connection, 0 when not made.
    xcb_connection_t* connection_ = nullptr;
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
};

} // namespace velodna
