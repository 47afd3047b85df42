// The whole file needs the X client library: without it the factory makes
// no WindowStrip.
#if VELODNA_HAVE_XCB
#include "stopname/ui/WindowStrip.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPlatformSurfaceEvent>
#include <QRegion>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <utility>
#include <xcb/xcb.h>

namespace velodna {

namespace {

// The visual of a window, when the strip's 0xffRRGGBB words can be handed
// to it unchanged.
bool takesRgb32(xcb_connection_t* c, xcb_visualid_t visual, quint8 depth)
{
    if (depth != 24 && depth != 32)
        return false;
    const xcb_setup_t* setup = xcb_get_setup(c);
    const bool hostLsbFirst = Q_BYTE_ORDER == Q_LITTLE_ENDIAN;
    if ((setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST) != hostLsbFirst)
        return false;
    bool format = false;
    for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it))
        if (it.data->depth == depth)
            format = it.data->bits_per_pixel == 32 && it.data->scanline_pad == 32;
    if (!format)
        return false;
    for (auto s = xcb_setup_roots_iterator(setup); s.rem; xcb_screen_next(&s))
        for (auto d = xcb_screen_allowed_depths_iterator(s.data); d.rem; xcb_depth_next(&d))
            for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
                if (v.data->visual_id == visual)
                    return (v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR ||
                            v.data->_class == XCB_VISUAL_CLASS_DIRECT_COLOR) &&
                           v.data->red_mask == 0xFF0000 && v.data->green_mask == 0xFF00 &&
                           v.data->blue_mask == 0xFF;
    return false;
}

} // namespace

xcb_connection_t* WindowStrip::qtConnection()
{
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

void WindowStrip::putImage(xcb_connection_t* c, quint32 target, quint32 gc, quint8 depth, const QImage& image,
                           int top)
{
    const qsizetype rowBytes = image.bytesPerLine();
    const qsizetype maxBytes = qsizetype(xcb_get_maximum_request_length(c)) * 4 - 24;
    const int rowsPerRequest = int(std::clamp<qsizetype>(maxBytes / rowBytes, 1, image.height()));
    for (int y = 0; y < image.height(); y += rowsPerRequest) {
        const int rows = std::min(rowsPerRequest, image.height() - y);
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, target, gc, quint16(image.width()), quint16(rows), 0,
                      qint16(top + y), 0, depth, quint32(rows * rowBytes), image.constScanLine(y));
    }
}

void WindowStrip::ensurePixmap(xcb_connection_t* c, quint32& pixmap, QSize& held, const QSize& size,
                               quint32 onScreenOf, quint8 depth)
{
    if (pixmap && held != size) {
        xcb_free_pixmap(c, pixmap);
        pixmap = 0;
    }
    if (!pixmap) {
        pixmap = xcb_generate_id(c);
        xcb_create_pixmap(c, depth, pixmap, onScreenOf, quint16(size.width()), quint16(size.height()));
        held = size;
    }
}
WindowStrip::WindowStrip(Source source) : PaintedStrip(std::move(source)), widget_(this->source().viewport)
{
    // Off the xcb platform nothing here can ever be used: nothing is watched.
    if (qtConnection())
        watch();
}

WindowStrip::~WindowStrip()
{
    for (const QPointer<QObject>& o : watched_)
        if (o)
            o->removeEventFilter(this);
    destroyWindows();
}

void WindowStrip::watch()
{
    // A move of the viewport or of any widget holding it, up to the window,
    // moves the windows; showing and hiding any of them maps or unmaps them.
    std::vector<QPointer<QObject>> chain;
    for (QWidget* w = widget_; w; w = w->parentWidget()) {
        chain.emplace_back(w);
        if (w->isWindow())
            break;
    }
    surface_ = widget_->window()->windowHandle();
    if (surface_)
        chain.emplace_back(surface_.data());
    // Only the filters that change are touched: this runs inside the event
    // filter of an object that stays in the chain, whose filter list Qt is
    // going through.
    auto holds = [](const std::vector<QPointer<QObject>>& list, const QObject* o) {
        return std::any_of(list.begin(), list.end(), [o](const QPointer<QObject>& p) { return p == o; });
    };
    for (const QPointer<QObject>& o : watched_)
        if (o && !holds(chain, o))
            o->removeEventFilter(this);
    for (const QPointer<QObject>& o : chain)
        if (!holds(watched_, o))
            o->installEventFilter(this);
    watched_ = std::move(chain);
}

bool WindowStrip::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::PlatformSurface:
        // The window system's window goes, and ours with it: they are
        // destroyed first, while their parent is still there.
        if (watched == surface_ && static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() ==
                                       QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed)
            destroyWindows();
        break;
    case QEvent::ParentChange:
        watch();
        sync();
        break;
    case QEvent::WinIdChange:
        if (watched == widget_->window() && surface_ != widget_->window()->windowHandle())
            watch();
        sync();
        break;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
    case QEvent::WindowStateChange:
    case QEvent::ScreenChangeInternal: // the pixel ratio may change with the screen
        sync();
        break;
    case QEvent::Paint:
        // The filter runs before the paint; a queued call runs once the
        // window's paint pass and its flush to the screen have returned.
        if (watched == widget_ && !firstPaintShown_) {
            firstPaintShown_ = true;
            QMetaObject::invokeMethod(this, &WindowStrip::sync, Qt::QueuedConnection);
        }
        break;
    default:
        break;
    }
    return false;
}

bool WindowStrip::usable(QWidget* top) const
{
    // A window carried by a graphics view is drawn into the view's window,
    // magnified; one not put on the screen has no window to hold ours.
    return qtConnection() && top && top->internalWinId() && top->windowHandle() &&
           !top->graphicsProxyWidget() && !top->testAttribute(Qt::WA_DontShowOnScreen) &&
           top->devicePixelRatio() == 1.0;
}

bool WindowStrip::coveredBySiblings(QWidget* top) const
{
    // Qt draws widgets that stand above the viewport, or above any widget
    // holding it, over the strip; a window of the server would hide them.
    const QRect area = QRect(widget_->mapTo(top, QPoint(0, 0)), widget_->size());
    for (QWidget* w = widget_; w && w != top; w = w->parentWidget()) {
        const QObjectList& siblings = w->parentWidget()->children();
        for (qsizetype i = siblings.indexOf(w) + 1; i < siblings.size(); ++i) {
            auto* s = qobject_cast<QWidget*>(siblings.at(i));
            if (!s || s->isWindow() || !s->isVisibleTo(top))
                continue;
            const QRegion shape = s->mask().isEmpty() ? QRegion(s->rect()) : s->mask();
            if (shape.translated(s->mapTo(top, QPoint(0, 0))).intersects(area))
                return true;
        }
    }
    return false;
}

void WindowStrip::sync()
{
    // Mapping and moving send events of their own that come back here.
    if (syncing_)
        return;
    syncing_ = true;
    QWidget* top = widget_->window();
    const bool want = usable(top) && !coveredBySiblings(top);
    const quint32 parent = want ? static_cast<quint32>(top->internalWinId()) : 0;
    if (shownElsewhere() && parent != parent_)
        destroyWindows();
    if (want && surface_ != top->windowHandle())
        watch();
    if (want && !shownElsewhere() && parent != refusedParent_ && firstPaintShown_)
        create(top);
    if (shownElsewhere())
        place();
    syncing_ = false;
}

bool WindowStrip::create(QWidget* top)
{
    xcb_connection_t* c = qtConnection();
    const auto parent = static_cast<xcb_window_t>(top->internalWinId());
    // The windows take the parent's visual, so the strip must suit it.
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, parent), nullptr);
    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, parent), nullptr);
    const bool fits = attributes && geometry && takesRgb32(c, attributes->visual, geometry->depth);
    depth_ = geometry ? geometry->depth : 0;
    std::free(attributes);
    std::free(geometry);
    if (!fits) {
        refusedParent_ = parent;
        return false;
    }
    alpha_ = depth_ == 32 ? 0xFF000000u : 0;

    // No events are selected: pointer events fall through to the window
    // beneath, and a move sends nothing back.
    const xcb_window_t viewport = xcb_generate_id(c);
    const quint32 back = (source().background() & 0xFFFFFFu) | alpha_;
    const xcb_void_cookie_t v = xcb_create_window_checked(c, XCB_COPY_FROM_PARENT, viewport, parent, 0, 0, 1,
                                                          1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                                                          XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL, &back);
    const xcb_window_t strip = xcb_generate_id(c);
    const xcb_void_cookie_t s = xcb_create_window_checked(c, XCB_COPY_FROM_PARENT, strip, viewport, 0, 0, 1,
                                                          1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                                                          XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL, &back);
    xcb_generic_error_t* ve = xcb_request_check(c, v);
    xcb_generic_error_t* se = xcb_request_check(c, s);
    const bool made = !ve && !se;
    std::free(ve);
    std::free(se);
    if (!made) {
        xcb_destroy_window(c, viewport);
        xcb_flush(c);
        refusedParent_ = parent;
        return false;
    }
    connection_ = c;
    parent_ = parent;
    xViewport_ = viewport;
    xStrip_ = strip;
    gc_ = xcb_generate_id(c);
    xcb_create_gc(c, gc_, viewport, 0, nullptr);
    xcb_map_window(c, strip);
    placed_ = QRect();
    stripPos_ = QPoint(INT_MIN, INT_MIN);
    stripSize_ = QSize();
    mapped_ = false;
    upload();
    place();
    return true;
}

void WindowStrip::destroyWindows()
{
    if (!shownElsewhere())
        return;
    // Our own windows are children of the viewport window: they go first,
    // with the connection that made them.
    windowsGoing();
    // After the application has gone, its connection has closed and took
    // the windows with it.
    if (auto* c = connection_; c == qtConnection()) {
        xcb_destroy_window(c, xViewport_);
        if (pixmap_)
            xcb_free_pixmap(c, pixmap_);
        xcb_free_gc(c, gc_);
        xcb_flush(c);
    }
    connection_ = nullptr;
    parent_ = xViewport_ = xStrip_ = pixmap_ = gc_ = 0;
    pixmapSize_ = QSize();
    mapped_ = false;
    // What the server showed moved on without being painted.
    widget_->update();
}

void WindowStrip::place()
{
    auto* c = connection_;
    QWidget* top = widget_->window();
    // The area, cut to the viewport and to every widget that holds it, as
    // painting would be.
    const QRect area = source().area();
    const QPoint origin = widget_->mapTo(top, area.topLeft());
    QRect r(origin, area.size());
    for (QWidget* w = widget_; w; w = w->parentWidget()) {
        r &= QRect(w->mapTo(top, QPoint(0, 0)), w->size());
        if (w == top)
            break;
    }
    const bool show = !r.isEmpty() && widget_->isVisible() && !(top->windowState() & Qt::WindowMinimized);
    // Whatever shows frames over the windows hears of a new place once it
    // is in the server (below).
    const bool changed = !show || r != placed_;
    if (show) {
        if (r != placed_) {
            const quint32 g[] = {quint32(r.x()), quint32(r.y()), quint32(r.width()), quint32(r.height())};
            xcb_configure_window(c, xViewport_,
                                 XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                                     XCB_CONFIG_WINDOW_HEIGHT,
                                 g);
            placed_ = r;
        }
        // The strip sits at the area's origin, which the cut may have moved.
        stripOffset_ = origin - r.topLeft();
        const QPoint pos = stripOffset_ + QPoint(0, source().top());
        if (pos != stripPos_ && !stripCovered()) {
            const quint32 p[] = {quint32(pos.x()), quint32(pos.y())};
            xcb_configure_window(c, xStrip_, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, p);
            stripPos_ = pos;
        }
    }
    if (show != mapped_) {
        if (show)
            xcb_map_window(c, xViewport_);
        else
            xcb_unmap_window(c, xViewport_);
        mapped_ = show;
    }
    xcb_flush(c);
    if (changed)
        placeChanged();
}

void WindowStrip::moved(int dy)
{
    if (!shownElsewhere()) {
        PaintedStrip::moved(dy);
        return;
    }
    // A hidden strip is put in place when it is shown again; a covered one,
    // when the cover goes.
    if (!mapped_ || stripCovered())
        return;
    const int y = stripOffset_.y() + source().top();
    if (y == stripPos_.y())
        return;
    // The one request of a scroll step; the server copies what is on the
    // screen and fills the band the strip uncovers from the backgrounds.
    auto* c = connection_;
    const quint32 value = quint32(y);
    xcb_configure_window(c, xStrip_, XCB_CONFIG_WINDOW_Y, &value);
    xcb_flush(c);
    stripPos_.setY(y);
}

quint32 WindowStrip::backPixel() const
{
    return (source().background() & 0xFFFFFFu) | alpha_;
}

void WindowStrip::moveStripWindowNow(int top)
{
    if (!shownElsewhere() || connection_ != qtConnection())
        return;
    // The two connections' requests are not ordered otherwise.
    const QPoint pos = stripOffset_ + QPoint(0, top);
    const quint32 p[] = {quint32(pos.x()), quint32(pos.y())};
    xcb_configure_window(connection_, xStrip_, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, p);
    stripPos_ = pos;
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}

void WindowStrip::upload()
{
    auto* c = connection_;
    QImage converted;
    const QImage* image = &source().strip();
    if (image->format() != QImage::Format_RGB32) {
        converted = image->convertToFormat(QImage::Format_RGB32);
        image = &converted;
    }
    const QSize size = image->size();
    if (size.isEmpty())
        return;
    ensurePixmap(c, pixmap_, pixmapSize_, size, xViewport_, depth_);
    putImage(c, pixmap_, gc_, depth_, *image, 0);
    xcb_change_window_attributes(c, xStrip_, XCB_CW_BACK_PIXMAP, &pixmap_);
    if (size != stripSize_) {
        const quint32 s[] = {quint32(size.width()), quint32(size.height())};
        xcb_configure_window(c, xStrip_, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, s);
        stripSize_ = size;
    }
}

void WindowStrip::stripChanged()
{
    if (!shownElsewhere())
        return;
    upload();
    place();
    // A window's background is copied to the screen only where it is
    // exposed: the new drawing is put there at once.
    xcb_clear_area(connection_, 0, xStrip_, 0, 0, 0, 0);
    xcb_flush(connection_);
    drawingChanged();
}

void WindowStrip::backgroundChanged()
{
    if (!shownElsewhere())
        return;
    auto* c = connection_;
    const quint32 back = backPixel();
    xcb_change_window_attributes(c, xViewport_, XCB_CW_BACK_PIXEL, &back);
    xcb_clear_area(c, 0, xViewport_, 0, 0, 0, 0);
    xcb_flush(c);
    drawingChanged();
}

} // namespace velodna
#endif
