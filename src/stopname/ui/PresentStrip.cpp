// The whole file needs the Present extension's client library: without it
// the factory makes no PresentStrip.
#if VELODNA_HAVE_XCB_PRESENT
#include "stopname/ui/PresentStrip.h"

#include "common/Clock.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <xcb/present.h>
#include <xcb/xcb.h>

namespace velodna {

namespace {

// The server's frame times are microseconds of this clock.
qint64 monotonicUs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return qint64(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

// Frames are queued this far ahead; the control wakes about every 500 ms.
constexpr qint64 kAheadMs = 750;

} // namespace

PresentStrip::PresentStrip(Source source) : WindowStrip(std::move(source)) {}

PresentStrip::~PresentStrip()
{
    // The control is going as well: it hears of nothing.
    onStopped_ = nullptr;
    withdraw(false);
    close();
}

void PresentStrip::windowsGoing()
{
    // Our windows are children of the viewport window: they go first.
    withdraw(true);
    close();
}

void PresentStrip::drawingChanged()
{
    pixmapFresh_ = false;
    withdraw(true);
}

std::optional<qint64> PresentStrip::queuedUntilMs() const
{
    return queuedUntilMs_;
}

int PresentStrip::shownTopAt(qint64 nowMs) const
{
    int top = startTop_;
    for (const auto& [t, frameTop] : frames_) {
        if (t > nowMs)
            break;
        top = frameTop;
    }
    return top;
}

bool PresentStrip::open()
{
    if (connection_)
        return true;
    if (missing_ || !shownElsewhere())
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
        xcb_get_geometry_reply_t* g =
            xcb_get_geometry_reply(c, xcb_get_geometry(c, viewportWindow()), nullptr);
        ok = g && g->depth == depth();
        std::free(g);
    }
    if (!ok) {
        xcb_disconnect(c);
        missing_ = true;
        return false;
    }
    connection_ = c;
    opcode_ = ext->major_opcode;
    viewport_ = viewportWindow();
    clockWindow_ = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, clockWindow_, viewportWindow(), 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_present_select_input(c, xcb_generate_id(c), clockWindow_, XCB_PRESENT_EVENT_MASK_COMPLETE_NOTIFY);
    gc_ = xcb_generate_id(c);
    xcb_create_gc(c, gc_, clockWindow_, 0, nullptr);
    xcb_flush(c);
    events_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(c), QSocketNotifier::Read);
    QObject::connect(events_.get(), &QSocketNotifier::activated, this, [this] { readEvents(); });
    clockKnown_ = false;
    return true;
}

void PresentStrip::close()
{
    if (!connection_)
        return;
    // Closing the connection frees its windows, the pixmap and whatever
    // frames are still queued.
    // This may run from the notifier's own signal; with no application
    // left there is no signal and no event loop to delete it later.
    if (QCoreApplication::instance()) {
        events_->setEnabled(false);
        events_.release()->deleteLater();
    } else {
        events_.reset();
    }
    xcb_disconnect(connection_);
    connection_ = nullptr;
    viewport_ = clockWindow_ = presentWindow_ = pixmap_ = gc_ = 0;
    pixmapSize_ = QSize();
    pixmapFresh_ = false;
    clockKnown_ = false;
    clockAskedAtMs_ = -1;
}

int PresentStrip::padding() const
{
    return placed().height() + source().area().height() + std::abs(stripOffset().y());
}

void PresentStrip::uploadPixmap()
{
    auto* c = connection_;
    const QImage image = source().strip().convertToFormat(QImage::Format_RGB32);
    // Background above and below, so that wherever the strip stands in a
    // pass the pixmap covers the whole window.
    pad_ = padding();
    const QSize size(image.width(), image.height() + 2 * pad_);
    ensurePixmap(c, pixmap_, pixmapSize_, size, clockWindow_, depth());
    const quint32 back = backPixel();
    xcb_change_gc(c, gc_, XCB_GC_FOREGROUND, &back);
    const xcb_rectangle_t all{0, 0, quint16(size.width()), quint16(size.height())};
    xcb_poly_fill_rectangle(c, pixmap_, gc_, 1, &all);
    putImage(c, pixmap_, gc_, depth(), image, pad_);
    pixmapFresh_ = true;
}

bool PresentStrip::startQueue(const ScrollState& scroll, Pace pace, std::function<void()> onStopped)
{
    if (queueing())
        return true;
    if (!shownElsewhere() || !mapped() || missing_)
        return false;
    // Frame times are the server's, on CLOCK_MONOTONIC; a clock that does
    // not run with it has nothing to do with them.
    const std::optional<qint64> offset = velodna::clock().monotonicOffsetMs();
    if (!offset)
        return false;
    const QImage& strip = source().strip();
    // The pixmap's offsets are 16-bit.
    if (strip.isNull() || strip.height() + 2 * (placed().height() + source().area().height()) > 30000)
        return false;
    if (!open())
        return false;
    auto* c = connection_;
    if (!pixmapFresh_ || pad_ != padding())
        uploadPixmap();
    // With no background the window shows, until its first frame, what the
    // strip window beneath it shows, which is where the strip is now.
    presentWindow_ = xcb_generate_id(c);
    const quint32 none = XCB_BACK_PIXMAP_NONE;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, presentWindow_, viewport_, 0, 0,
                      quint16(std::max(1, placed().width())), quint16(std::max(1, placed().height())), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXMAP, &none);
    xcb_map_window(c, presentWindow_);
    ahead_ = scroll;
    pace_ = pace;
    passes_ = scroll.passes();
    passEndMs_.reset();
    onStopped_ = std::move(onStopped);
    const qint64 now = velodna::clock().nowMs();
    clockOffsetMs_ = *offset;
    queuedMsc_ = 0;
    queuedTop_ = stripWindowTop();
    startTop_ = queuedTop_;
    frames_.clear();
    queuedUntilMs_ = now;
    passEnded_ = false;
    if (clockKnown_)
        topUpQueue(now);
    else
        askForFrameClock();
    xcb_flush(c);
    return true;
}

void PresentStrip::askForFrameClock()
{
    if (clockAskedAtMs_ >= 0)
        return;
    // Answered at the next frame, with its counter and time.
    xcb_present_notify_msc(connection_, clockWindow_, 0, 0, 1, 0);
    clockAskedAtMs_ = velodna::clock().nowMs();
}

void PresentStrip::readEvents()
{
    if (drainEvents() && queueing())
        topUpQueue(velodna::clock().nowMs());
}

bool PresentStrip::drainEvents()
{
    bool first = false;
    auto* c = connection_;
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
            if (ge->extension == opcode_ && ge->event_type == XCB_PRESENT_COMPLETE_NOTIFY &&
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
                        frameUs_ = std::clamp(double(n->ust - anchorUst_) / double(n->msc - anchorMsc_),
                                              2000.0, 100000.0);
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
        missing_ = true;
        withdraw(true);
        close();
        return false;
    }
    return first;
}

void PresentStrip::topUpQueue(qint64 nowMs)
{
    // Events may wait in the connection's buffer, where the notifier does
    // not see them.
    drainEvents();
    if (!queueing())
        return;
    auto* c = connection_;
    // A server that stops answering leaves the strip to the window moves;
    // one that never told the frame clock, at once, as nothing moves meanwhile.
    if (clockAskedAtMs_ >= 0 && nowMs - clockAskedAtMs_ > (clockKnown_ ? 2000 : 300)) {
        missing_ = true;
        withdraw(true);
        close();
        return;
    }
    // Frames shown already are kept only as the top they reached.
    while (!frames_.empty() && frames_.front().first <= nowMs) {
        startTop_ = frames_.front().second;
        frames_.pop_front();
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
    const qint64 horizon = nowMs + kAheadMs;
    for (quint64 msc = std::max(queuedMsc_ + 1, current + 1);; ++msc) {
        const qint64 t = frameMs(msc);
        if (t > horizon)
            break;
        // The same steps as the control's frame timer makes, frame by frame.
        ahead_.advanceTo(t, pace_.speed, pace_.waitMs, pace_.viewportHeight);
        if (ahead_.passes() != passes_ || ahead_.pausing()) {
            passEndMs_ = t;
            passEnded_ = true;
            break;
        }
        const int top = static_cast<int>(std::floor(ahead_.top()));
        queuedMsc_ = msc;
        queuedUntilMs_ = t;
        // A frame where the strip stays where it was needs nothing.
        if (top == queuedTop_)
            continue;
        queuedTop_ = top;
        frames_.emplace_back(t, top);
        xcb_present_pixmap(c, presentWindow_, pixmap_, quint32(msc), 0, 0, qint16(stripOffset().x()),
                           qint16(stripOffset().y() + top - pad_), 0, 0, 0, XCB_PRESENT_OPTION_NONE, msc, 0,
                           0, 0, nullptr);
    }
    // The clock is read again for the next wake-up.
    askForFrameClock();
    xcb_flush(c);
}

void PresentStrip::withdraw(bool report)
{
    if (!queueing())
        return;
    // The strip window is put where the frames had got to, and the server
    // has done that before the window over it goes.
    moveStripWindowNow(shownTopAt(velodna::clock().nowMs()));
    // Destroying the window drops the frames still queued for it.
    xcb_destroy_window(connection_, presentWindow_);
    xcb_flush(connection_);
    presentWindow_ = 0;
    frames_.clear();
    auto stopped = std::exchange(onStopped_, nullptr);
    if (report && stopped)
        stopped();
}

} // namespace velodna
#endif
