#include "stopname/ui/ServerStrip.h"

#include "common/Clock.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPlatformSurfaceEvent>
#include <QRegion>
#include <QSocketNotifier>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <climits>
#include <cmath>
#include <ctime>
#include <utility>

#if VELODNA_HAVE_XCB
#include <QtGui/qguiapplication_platform.h>
#include <cstdlib>
#include <xcb/xcb.h>
#endif
#if VELODNA_HAVE_XCB_PRESENT
#include <xcb/present.h>
#endif

namespace velodna {

namespace {

#if VELODNA_HAVE_XCB
xcb_connection_t* qtConnection()
{
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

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

// A strip drawing into a drawable at row y, in as many requests as the
// server's request size needs (a PutImage request has a 24-byte head).
void putImage(xcb_connection_t* c, xcb_drawable_t target, xcb_gcontext_t gc, quint8 depth, const QImage& image,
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

// A pixmap of the given size: the one held if it has that size, else a new one.
void ensurePixmap(xcb_connection_t* c, quint32& pixmap, QSize& held, const QSize& size, xcb_drawable_t onScreenOf,
                  quint8 depth)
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
#endif

#if VELODNA_HAVE_XCB_PRESENT
// The server's frame times are microseconds of this clock.
qint64 monotonicUs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return qint64(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

// Frames are queued this far ahead; the program wakes every kPresentWakeMs.
constexpr qint64 kPresentAheadMs = 750;
#endif

} // namespace

ServerStrip::ServerStrip(QWidget* viewport, Source source, std::function<void(bool)> onActiveChanged)
    : widget_(viewport), source_(std::move(source)), onActiveChanged_(std::move(onActiveChanged))
{
#if VELODNA_HAVE_XCB
    // Off the xcb platform nothing here can ever be used: nothing is watched.
    if (qtConnection())
        watch();
#endif
}

ServerStrip::~ServerStrip()
{
    for (const QPointer<QObject>& o : watched_)
        if (o)
            o->removeEventFilter(this);
    onActiveChanged_ = nullptr; // the control is going as well
    onPresentStopped_ = nullptr;
    destroyWindows();
    closePresent();
}

void ServerStrip::watch()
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

bool ServerStrip::eventFilter(QObject* watched, QEvent* event)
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
            QMetaObject::invokeMethod(this, &ServerStrip::sync, Qt::QueuedConnection);
        }
        break;
    default:
        break;
    }
    return false;
}

bool ServerStrip::usable(QWidget* top) const
{
#if VELODNA_HAVE_XCB
    // A window carried by a graphics view is drawn into the view's window,
    // magnified; one not put on the screen has no window to hold ours.
    return qtConnection() && top && top->internalWinId() && top->windowHandle() &&
           !top->graphicsProxyWidget() && !top->testAttribute(Qt::WA_DontShowOnScreen) &&
           top->devicePixelRatio() == 1.0;
#else
    Q_UNUSED(top);
    return false;
#endif
}

bool ServerStrip::coveredBySiblings(QWidget* top) const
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

void ServerStrip::sync()
{
    // Mapping and moving send events of their own that come back here.
    if (syncing_)
        return;
    syncing_ = true;
    QWidget* top = widget_->window();
    const bool want = usable(top) && !coveredBySiblings(top);
    const quint32 parent = want ? static_cast<quint32>(top->internalWinId()) : 0;
    if (active() && parent != parent_)
        destroyWindows();
    if (want && surface_ != top->windowHandle())
        watch();
    if (want && !active() && parent != refusedParent_ && firstPaintShown_)
        create(top);
    if (active())
        place();
    syncing_ = false;
}

bool ServerStrip::create(QWidget* top)
{
#if VELODNA_HAVE_XCB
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
    const quint32 back = (source_.background() & 0xFFFFFFu) | alpha_;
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
    if (onActiveChanged_)
        onActiveChanged_(true);
    return true;
#else
    Q_UNUSED(top);
    return false;
#endif
}

void ServerStrip::destroyWindows()
{
    if (!active())
        return;
    // Our own windows are children of the viewport window: they go first,
    // with the connection that made them.
    const bool wasPresenting = presenting();
    closePresent();
#if VELODNA_HAVE_XCB
    // After the application has gone, its connection has closed and took
    // the windows with it.
    if (auto* c = static_cast<xcb_connection_t*>(connection_); c == qtConnection()) {
        xcb_destroy_window(c, xViewport_);
        if (pixmap_)
            xcb_free_pixmap(c, pixmap_);
        xcb_free_gc(c, gc_);
        xcb_flush(c);
    }
#endif
    connection_ = nullptr;
    parent_ = xViewport_ = xStrip_ = pixmap_ = gc_ = 0;
    pixmapSize_ = QSize();
    mapped_ = false;
    if (wasPresenting && onPresentStopped_)
        std::exchange(onPresentStopped_, nullptr)();
    if (onActiveChanged_)
        onActiveChanged_(false);
}

void ServerStrip::place()
{
#if VELODNA_HAVE_XCB
    auto* c = static_cast<xcb_connection_t*>(connection_);
    QWidget* top = widget_->window();
    // The area, cut to the viewport and to every widget that holds it, as
    // painting would be.
    const QRect area = source_.area();
    const QPoint origin = widget_->mapTo(top, area.topLeft());
    QRect r(origin, area.size());
    for (QWidget* w = widget_; w; w = w->parentWidget()) {
        r &= QRect(w->mapTo(top, QPoint(0, 0)), w->size());
        if (w == top)
            break;
    }
    const bool show = !r.isEmpty() && widget_->isVisible() && !(top->windowState() & Qt::WindowMinimized);
    // Queued frames were made for the old place; they go once the new one
    // is in the server (below).
    const bool withdraw = presenting() && (!show || r != placed_);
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
        const QPoint pos = stripOffset_ + QPoint(0, source_.top());
        if (pos != stripPos_ && !presenting()) {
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
    if (withdraw)
        withdrawPresents(true);
#endif
}

void ServerStrip::topChanged()
{
#if VELODNA_HAVE_XCB
    // A hidden strip is put in place when it is shown again; while frames
    // are queued, when they are taken back.
    if (!active() || !mapped_ || presenting())
        return;
    const int y = stripOffset_.y() + source_.top();
    if (y == stripPos_.y())
        return;
    // The one request of a scroll step; the server copies what is on the
    // screen and fills the band the strip uncovers from the backgrounds.
    auto* c = static_cast<xcb_connection_t*>(connection_);
    const quint32 value = quint32(y);
    xcb_configure_window(c, xStrip_, XCB_CONFIG_WINDOW_Y, &value);
    xcb_flush(c);
    stripPos_.setY(y);
#endif
}

void ServerStrip::upload()
{
#if VELODNA_HAVE_XCB
    auto* c = static_cast<xcb_connection_t*>(connection_);
    QImage converted;
    const QImage* image = &source_.strip();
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
#endif
}

void ServerStrip::stripChanged()
{
#if VELODNA_HAVE_XCB
    if (!active())
        return;
    upload();
    place();
    // A window's background is copied to the screen only where it is
    // exposed: the new drawing is put there at once.
    xcb_clear_area(static_cast<xcb_connection_t*>(connection_), 0, xStrip_, 0, 0, 0, 0);
    xcb_flush(static_cast<xcb_connection_t*>(connection_));
    presentPixmapFresh_ = false;
    withdrawPresents(true);
#endif
}

void ServerStrip::backgroundChanged()
{
#if VELODNA_HAVE_XCB
    if (!active())
        return;
    auto* c = static_cast<xcb_connection_t*>(connection_);
    const quint32 back = (source_.background() & 0xFFFFFFu) | alpha_;
    xcb_change_window_attributes(c, xViewport_, XCB_CW_BACK_PIXEL, &back);
    xcb_clear_area(c, 0, xViewport_, 0, 0, 0, 0);
    xcb_flush(c);
    presentPixmapFresh_ = false;
    withdrawPresents(true);
#endif
}

bool ServerStrip::openPresent()
{
#if VELODNA_HAVE_XCB_PRESENT
    if (presentConnection_)
        return true;
    if (presentMissing_ || !active())
        return false;
    // A connection of our own: the completion events of the frame clock
    // come to it, and Qt's connection carries on as it was.
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    bool ok = !xcb_connection_has_error(c);
    const xcb_query_extension_reply_t* ext = ok ? xcb_get_extension_data(c, &xcb_present_id) : nullptr;
    ok = ext && ext->present;
    if (ok) {
        xcb_present_query_version_reply_t* version =
            xcb_present_query_version_reply(c, xcb_present_query_version(c, 1, 0), nullptr);
        ok = version != nullptr;
        std::free(version);
    }
    if (ok) {
        // The same server as Qt's (DISPLAY could name another than the one
        // Qt was given): the viewport window is there, with its depth.
        xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, xViewport_), nullptr);
        ok = g && g->depth == depth_;
        std::free(g);
    }
    if (!ok) {
        xcb_disconnect(c);
        presentMissing_ = true;
        return false;
    }
    presentConnection_ = c;
    presentOpcode_ = ext->major_opcode;
    presentViewport_ = xViewport_;
    clockWindow_ = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, clockWindow_, xViewport_, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_present_select_input(c, xcb_generate_id(c), clockWindow_, XCB_PRESENT_EVENT_MASK_COMPLETE_NOTIFY);
    presentGc_ = xcb_generate_id(c);
    xcb_create_gc(c, presentGc_, clockWindow_, 0, nullptr);
    xcb_flush(c);
    presentEvents_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(c), QSocketNotifier::Read);
    QObject::connect(presentEvents_.get(), &QSocketNotifier::activated, this, [this] { readPresentEvents(); });
    clockKnown_ = false;
    return true;
#else
    return false;
#endif
}

void ServerStrip::closePresent()
{
#if VELODNA_HAVE_XCB_PRESENT
    if (!presentConnection_)
        return;
    // Closing the connection frees its windows, the pixmap and whatever
    // frames are still queued.
    // This may run from the notifier's own signal; with no application
    // left there is no signal and no event loop to delete it later.
    if (QCoreApplication::instance()) {
        presentEvents_->setEnabled(false);
        presentEvents_.release()->deleteLater();
    } else {
        presentEvents_.reset();
    }
    xcb_disconnect(static_cast<xcb_connection_t*>(presentConnection_));
    presentConnection_ = nullptr;
    presentViewport_ = clockWindow_ = presentWindow_ = presentPixmap_ = presentGc_ = 0;
    presentPixmapSize_ = QSize();
    presentPixmapFresh_ = false;
    clockKnown_ = false;
    clockAskedAtMs_ = -1;
    topAt_ = nullptr;
#endif
}

int ServerStrip::presentPadding() const
{
    return placed_.height() + source_.area().height() + std::abs(stripOffset_.y());
}

void ServerStrip::uploadPresentPixmap()
{
#if VELODNA_HAVE_XCB_PRESENT
    auto* c = static_cast<xcb_connection_t*>(presentConnection_);
    const QImage image = source_.strip().convertToFormat(QImage::Format_RGB32);
    // Background above and below, so that wherever the strip stands in a
    // pass the pixmap covers the whole window.
    presentPad_ = presentPadding();
    const QSize size(image.width(), image.height() + 2 * presentPad_);
    ensurePixmap(c, presentPixmap_, presentPixmapSize_, size, clockWindow_, depth_);
    const quint32 back = (source_.background() & 0xFFFFFFu) | alpha_;
    xcb_change_gc(c, presentGc_, XCB_GC_FOREGROUND, &back);
    const xcb_rectangle_t all{0, 0, quint16(size.width()), quint16(size.height())};
    xcb_poly_fill_rectangle(c, presentPixmap_, presentGc_, 1, &all);
    putImage(c, presentPixmap_, presentGc_, depth_, image, presentPad_);
    presentPixmapFresh_ = true;
#endif
}

bool ServerStrip::startPresenting(TopAt topAt, std::function<void()> onStopped)
{
#if VELODNA_HAVE_XCB_PRESENT
    if (presenting())
        return true;
    if (!active() || !mapped_ || presentMissing_ || qEnvironmentVariableIntValue("VELODNA_NO_PRESENT") == 1)
        return false;
    // Frame times are the server's clock; a clock of the control's own (the
    // tests' manual one) has nothing to do with them.
    if (!dynamic_cast<const RealClock*>(&velodna::clock()))
        return false;
    const QImage& strip = source_.strip();
    // The pixmap's offsets are 16-bit.
    if (strip.isNull() || strip.height() + 2 * (placed_.height() + source_.area().height()) > 30000)
        return false;
    if (!openPresent())
        return false;
    auto* c = static_cast<xcb_connection_t*>(presentConnection_);
    if (!presentPixmapFresh_ || presentPad_ != presentPadding())
        uploadPresentPixmap();
    // With no background the window shows, until its first frame, what the
    // strip window beneath it shows, which is where the strip is now.
    presentWindow_ = xcb_generate_id(c);
    const quint32 none = XCB_BACK_PIXMAP_NONE;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, presentWindow_, presentViewport_, 0, 0,
                      quint16(std::max(1, placed_.width())), quint16(std::max(1, placed_.height())), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXMAP, &none);
    xcb_map_window(c, presentWindow_);
    topAt_ = std::move(topAt);
    onPresentStopped_ = std::move(onStopped);
    const qint64 now = velodna::clock().nowMs();
    clockOffsetMs_ = now - monotonicUs() / 1000;
    queuedMsc_ = 0;
    queuedTop_ = stripPos_.y() - stripOffset_.y();
    queuedUntilMs_ = now;
    passEnded_ = false;
    if (clockKnown_)
        topUpPresents(now);
    else
        askForFrameClock();
    xcb_flush(c);
    return true;
#else
    Q_UNUSED(topAt);
    Q_UNUSED(onStopped);
    return false;
#endif
}

void ServerStrip::askForFrameClock()
{
#if VELODNA_HAVE_XCB_PRESENT
    if (clockAskedAtMs_ >= 0)
        return;
    // Answered at the next frame, with its counter and time.
    xcb_present_notify_msc(static_cast<xcb_connection_t*>(presentConnection_), clockWindow_, 0, 0, 1, 0);
    clockAskedAtMs_ = velodna::clock().nowMs();
#endif
}

void ServerStrip::readPresentEvents()
{
    if (drainPresentEvents() && presenting())
        topUpPresents(velodna::clock().nowMs());
}

bool ServerStrip::drainPresentEvents()
{
    bool first = false;
#if VELODNA_HAVE_XCB_PRESENT
    auto* c = static_cast<xcb_connection_t*>(presentConnection_);
    if (!c)
        return false;
    bool failed = false;
    while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
        const quint8 type = e->response_type & 0x7F;
        if (type == 0) {
            failed = true; // a request of ours was refused
        } else if (type == XCB_GE_GENERIC) {
            const auto* ge = reinterpret_cast<const xcb_ge_generic_event_t*>(e);
            const auto* n = reinterpret_cast<const xcb_present_complete_notify_event_t*>(e);
            if (ge->extension == presentOpcode_ && ge->event_type == XCB_PRESENT_COMPLETE_NOTIFY &&
                n->kind == XCB_PRESENT_COMPLETE_KIND_NOTIFY_MSC && n->window == clockWindow_) {
                clockAskedAtMs_ = -1;
                // Frame times must be on CLOCK_MONOTONIC, as the mapping to
                // the control's clock takes them to be.
                if (std::llabs(qint64(n->ust) - monotonicUs()) > 1000000) {
                    failed = true;
                } else if (clockKnown_ && n->msc < anchorMsc_) {
                    failed = true; // another counter: another screen, say
                } else {
                    if (clockKnown_ && n->msc >= anchorMsc_ + 10 && n->ust > anchorUst_)
                        frameUs_ = std::clamp(double(n->ust - anchorUst_) / double(n->msc - anchorMsc_), 2000.0,
                                              100000.0);
                    first = first || !clockKnown_;
                    anchorUst_ = n->ust;
                    anchorMsc_ = n->msc;
                    clockKnown_ = true;
                }
            }
        }
        std::free(e);
    }
    if (failed || xcb_connection_has_error(c)) {
        // Back to moving the strip window, for good.
        presentMissing_ = true;
        withdrawPresents(true);
        closePresent();
        return false;
    }
#endif
    return first;
}

void ServerStrip::topUpPresents(qint64 nowMs)
{
#if VELODNA_HAVE_XCB_PRESENT
    // Events may wait in the connection's buffer, where the notifier does
    // not see them.
    drainPresentEvents();
    if (!presenting())
        return;
    auto* c = static_cast<xcb_connection_t*>(presentConnection_);
    // A server that stops answering leaves the strip to the window moves;
    // one that never told the frame clock, at once, as nothing moves meanwhile.
    if (clockAskedAtMs_ >= 0 && nowMs - clockAskedAtMs_ > (clockKnown_ ? 2000 : 300)) {
        presentMissing_ = true;
        withdrawPresents(true);
        closePresent();
        return;
    }
    if (!clockKnown_ || passEnded_) {
        xcb_flush(c);
        return;
    }
    auto frameMs = [this](quint64 msc) {
        const double us = double(anchorUst_) + (double(msc) - double(anchorMsc_)) * frameUs_;
        return qint64(std::floor(us / 1000.0)) + clockOffsetMs_;
    };
    const double sinceAnchor = double(monotonicUs() - qint64(anchorUst_)) / frameUs_;
    const quint64 current = anchorMsc_ + quint64(std::max(0.0, std::floor(sinceAnchor)));
    const qint64 horizon = nowMs + kPresentAheadMs;
    for (quint64 msc = std::max(queuedMsc_ + 1, current + 1);; ++msc) {
        const qint64 t = frameMs(msc);
        if (t > horizon)
            break;
        const std::optional<int> top = topAt_(t);
        if (!top) {
            passEnded_ = true;
            break;
        }
        queuedMsc_ = msc;
        queuedUntilMs_ = t;
        // A frame where the strip stays where it was needs nothing.
        if (*top == queuedTop_)
            continue;
        queuedTop_ = *top;
        xcb_present_pixmap(c, presentWindow_, presentPixmap_, quint32(msc), 0, 0, qint16(stripOffset_.x()),
                           qint16(stripOffset_.y() + *top - presentPad_), 0, 0, 0, XCB_PRESENT_OPTION_NONE, msc,
                           0, 0, 0, nullptr);
    }
    // The clock is read again for the next wake-up.
    askForFrameClock();
    xcb_flush(c);
#else
    Q_UNUSED(nowMs);
#endif
}

void ServerStrip::stopPresenting()
{
    withdrawPresents(false);
}

void ServerStrip::withdrawPresents(bool report)
{
#if VELODNA_HAVE_XCB_PRESENT
    if (!presenting())
        return;
    // The strip window is put where the frames had got to, and the server
    // has done that before the window over it goes (the two connections'
    // requests are not ordered otherwise).
    if (auto* qt = static_cast<xcb_connection_t*>(connection_); qt && qt == qtConnection()) {
        const QPoint pos = stripOffset_ + QPoint(0, source_.top());
        const quint32 p[] = {quint32(pos.x()), quint32(pos.y())};
        xcb_configure_window(qt, xStrip_, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, p);
        stripPos_ = pos;
        std::free(xcb_get_input_focus_reply(qt, xcb_get_input_focus(qt), nullptr));
    }
    // Destroying the window drops the frames still queued for it.
    auto* c = static_cast<xcb_connection_t*>(presentConnection_);
    xcb_destroy_window(c, presentWindow_);
    xcb_flush(c);
    presentWindow_ = 0;
    topAt_ = nullptr;
    auto stopped = std::exchange(onPresentStopped_, nullptr);
    if (report && stopped)
        stopped();
#else
    Q_UNUSED(report);
#endif
}

} // namespace velodna
