#include "stopname/ui/ChimeiCtl_B.h"

#include "common/Clock.h"
#include "common/Colour.h"
#include "reslib/ByteString.h"
#include "reslib/Cp932.h"
#include "stopname/ui/StripPresenter.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <qdrawutil.h>

#include <algorithm>
#include <cmath>

namespace velodna {

namespace {

constexpr int kStripLeft = 0;
constexpr int kStripWidth = 37;
constexpr int kDotLeft = 2;
constexpr int kBevel = 2;

} // namespace

class ChimeiViewport : public QWidget {
  public:
    explicit ChimeiViewport(ChimeiCtl_B* owner) : QWidget(owner), owner_(owner)
    {
        setObjectName(QStringLiteral("Picture2"));
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

  protected:
    void paintEvent(QPaintEvent* e) override
    {
        QPainter p(this);
        owner_->paintViewport(p, e->rect());
    }

  private:
    ChimeiCtl_B* owner_;
};

ChimeiCtl_B::ChimeiCtl_B(QWidget* parent)
    : QWidget(parent), viewport_(new ChimeiViewport(this)), scratch_(makeScratchRaster()), frameTimer_(this)
{
    setObjectName(QStringLiteral("ChimeiCtl"));
    resize(35, 192);
    viewport_->setGeometry(0, 0, 36, 192);
    resizeStrip(kStillStripHeight);
    presenter_ = makeStripPresenter({.viewport = viewport_,
                                     .strip = [this]() -> const QImage& { return strip_; },
                                     .top = [this] { return stripTop_; },
                                     .background = [this] { return colourFromBgr(back_).rgb(); },
                                     .area = [this] { return stripArea(); }});
    frameTimer_.setTimerType(Qt::PreciseTimer);
    frameTimer_.setSingleShot(true);
    connect(&frameTimer_, &QTimer::timeout, this, &ChimeiCtl_B::tick);
    updateAccessibleName();
}

ChimeiCtl_B::~ChimeiCtl_B()
{
    // Before the widgets its source reads go.
    presenter_.reset();
}

bool ChimeiCtl_B::shownByServer() const
{
    return presenter_->shownElsewhere();
}

bool ChimeiCtl_B::framesQueuedInServer() const
{
    return presenter_->queueing();
}

void ChimeiCtl_B::resizeStrip(int height)
{
    strip_ = QImage(kStripWidth, qMax(1, height), QImage::Format_RGB32);
    clearStrip();
}

void ChimeiCtl_B::clearStrip()
{
    strip_.fill(colourFromBgr(back_));
}

QSize ChimeiCtl_B::viewportSize() const
{
    return viewport_->size();
}

void ChimeiCtl_B::updateAccessibleName()
{
    setAccessibleName(text_);
    viewport_->setAccessibleName(text_);
}

void ChimeiCtl_B::SetChimei(const QString& strText)
{
    // The queued frames go while the server's window still holds the old
    // drawing at the top they had reached.
    presenter_->stopQueue();
    // The window system's pending events are not run here: the frame timer
    // keeps the strip moving, and a handler re-entering this call halfway
    // through a drawing would leave half of two names on the strip.
    clearStrip();
    text_ = strText;
    updateAccessibleName();
    if (strText.isEmpty()) {
        // A scroll that is running goes on with the blank strip, but as a
        // blank strip on its own background shows nothing wherever it is,
        // the frame timer rests; tick() still steps it when called.
        stripTop_ = 0;
        frameTimer_.stop();
        viewport_->update();
        presenter_->stripChanged();
        return;
    }
    const int viewportHeight = viewport_->height();
    // Only the first kMaxNameBytes bytes are drawn; cutting the text first
    // keeps the byte slicing below from re-reading a huge name per cell.
    QString drawn = strText;
    if (LenB_ASCII(drawn) > kMaxNameBytes)
        drawn = fromCp932(toCp932(strText).left(kMaxNameBytes));
    const ChimeiLayout layout = layoutFor(LenB_ASCII(drawn), mode_);
    resizeStrip(layout.stripHeight);
    stripTop_ = layout.scrolls ? viewportHeight : 0;

    const DotStyle style{fontMode_, bold_, colourFromBgr(fore_).rgb()};
    const qint32 pieces = (layout.bytes + 1) / 2; // every later piece is empty
    for (qint32 i = 1; i <= pieces; ++i) {
        QString piece = MidB_ASCII(drawn, 2 * i - 1, 2);
        qint32 x = kDotLeft;
        qint32 y = layout.cellTop(i - 1);
        velodna::drawDot16(strip_, scratch_, x, y, piece, style);
    }

    stopScroll();
    if (layout.scrolls)
        startScroll();
    viewport_->update();
    presenter_->stripChanged();
}

void ChimeiCtl_B::DrawDot16(qint32& X, qint32& Y, QString& strText)
{
    velodna::drawDot16(strip_, scratch_, X, Y, strText,
                       DotStyle{fontMode_, bold_, colourFromBgr(fore_).rgb()});
}

void ChimeiCtl_B::Refresh()
{
    viewport_->update();
    // Cells drawn one by one through DrawDot16 reach the server's window here.
    presenter_->stripChanged();
}

void ChimeiCtl_B::startScroll()
{
    scroll_.start(velodna::clock().nowMs(), wait_, viewport_->height(), strip_.height());
    advancedToMs_ = velodna::clock().nowMs();
    stripTop_ = viewport_->height();
    scheduleFrame();
    // Last, because the change is reported to the host, whose handler may
    // set a new name at once.
    if (speed_ == 0)
        setSpeed(1);
}

void ChimeiCtl_B::stopScroll()
{
    if (!scroll_.running())
        return;
    presenter_->stopQueue();
    scroll_.stop();
    frameTimer_.stop();
    // A short name drawn by the same call already sits at the top; a long
    // one is placed below the viewport again when its own scroll starts.
    stripTop_ = 0;
}

int ChimeiCtl_B::frameIntervalMs() const
{
    const QScreen* screen = viewport_->screen();
    const qreal hz = screen ? screen->refreshRate() : 0;
    if (hz < 1)
        return kFrameIntervalMs;
    return std::max(1, static_cast<int>(std::ceil(1000.0 / hz)));
}

void ChimeiCtl_B::scheduleFrame()
{
    // Nothing is shown moving: no scroll, or a blank strip.
    if (!scroll_.running() || text_.isEmpty()) {
        frameTimer_.stop();
        return;
    }
    const qint64 now = velodna::clock().nowMs();
    qint64 due = 0;
    if (scroll_.pausing()) {
        // Nothing moves during a pause: one wake-up at its end.
        due = scroll_.pauseEndsAtMs() - now;
    } else if (presenter_->queueing() || queueFrames()) {
        // The server shows the queued frames; wake to queue the next ones,
        // and at the pass's end for the pause.
        due = kPresentWakeMs;
        if (const std::optional<qint64> end = presenter_->passEndMs())
            due = std::min(due, *end - now);
    } else {
        // The strip moves Speed/200 pixels a millisecond but is shown on
        // whole pixels: wake when the next whole pixel is reached, and never
        // more often than the screen shows frames.
        const double perMs = std::max<qint16>(speed_, 1) / 200.0;
        // (The small term keeps a rounding error of the running top from
        // waking a millisecond early.)
        const double frac = scroll_.top() - std::floor(scroll_.top());
        const double toNextPixel = std::floor(frac / perMs + 1e-9) + 1;
        due = std::max<qint64>(frameIntervalMs(), static_cast<qint64>(std::min(toNextPixel, 1e6)));
        // A slow strip may wait long between pixels; the catch-up bound of
        // the scroll must not swallow the steps of that wait.
        due = std::min<qint64>(due, ScrollState::kMaxCatchUpMs);
    }
    frameTimer_.start(static_cast<int>(std::clamp<qint64>(due, 1, 1 << 30)));
}

bool ChimeiCtl_B::queueFrames()
{
    return presenter_->startQueue(scroll_, {speed_, wait_, double(viewport_->height())}, [this] {
        // Something took the frames back: the frame timer takes over at
        // once, and queues again where it can.
        if (scroll_.running() && !scroll_.pausing())
            frameTimer_.start(0);
    });
}

void ChimeiCtl_B::advanceScroll(qint64 nowMs)
{
    // The server went on showing the queued frames while this thread may
    // have been held up: those steps are all made; the catch-up bound holds
    // only for the time after them.
    const qint64 shown = std::min(nowMs, presenter_->queuedUntilMs().value_or(nowMs));
    for (qint64 t = advancedToMs_ + ScrollState::kMaxCatchUpMs; t < shown; t += ScrollState::kMaxCatchUpMs)
        scroll_.advanceTo(t, speed_, wait_, viewport_->height());
    scroll_.advanceTo(nowMs, speed_, wait_, viewport_->height());
    advancedToMs_ = nowMs;
}

void ChimeiCtl_B::tick()
{
    if (!scroll_.running())
        return;
    const qint64 now = velodna::clock().nowMs();
    advanceScroll(now);
    const int top = static_cast<int>(std::floor(scroll_.top()));
    const std::optional<qint64> passEnd = presenter_->passEndMs();
    if (presenter_->queueing() && (scroll_.pausing() || (passEnd && now >= *passEnd))) {
        // The pass is over: the pause and the next pass run as ever.
        presenter_->stopQueue();
    }
    showTop(top);
    if (presenter_->queueing())
        presenter_->topUpQueue(now);
    scheduleFrame();
}

QRect ChimeiCtl_B::stripArea() const
{
    const int inset = appearance_ == 1 ? kBevel : 0;
    return viewport_->rect().adjusted(inset, inset, -inset, -inset);
}

void ChimeiCtl_B::showTop(int top)
{
    const int dy = top - stripTop_;
    stripTop_ = top;
    if (text_.isEmpty())
        return; // a blank strip looks the same at every top
    // Frames taken back may have left the server's strip elsewhere.
    if (dy != 0 || presenter_->shownElsewhere())
        presenter_->moved(dy);
}

void ChimeiCtl_B::paintViewport(QPainter& p, const QRect& dirty) const
{
    // Only the dirty part is drawn: during a scroll that is the band the
    // strip uncovers, a few pixels high.
    const QRect area = viewport_->rect();
    const QRect part = dirty.intersected(area);
    p.fillRect(part, colourFromBgr(back_));
    const int inset = appearance_ == 1 ? kBevel : 0;
    const QRect target(kStripLeft + inset, stripTop_ + inset, strip_.width(), strip_.height());
    const QRect visible = target.intersected(part);
    if (!visible.isEmpty())
        p.drawImage(visible, strip_, visible.translated(-target.topLeft()));
    if (appearance_ == 1 && !stripArea().contains(part))
        qDrawShadePanel(&p, area, viewport_->palette(), true, kBevel);
}

QImage ChimeiCtl_B::renderViewport() const
{
    QImage img(viewport_->size(), QImage::Format_RGB32);
    QPainter p(&img);
    paintViewport(p, img.rect());
    return img;
}

void ChimeiCtl_B::setBackColor(quint32 New_BackColor)
{
    back_ = New_BackColor;
    clearStrip();
    viewport_->update();
    presenter_->backgroundChanged();
    presenter_->stripChanged();
    emit propertyChanged(QStringLiteral("BackColor"));
}

void ChimeiCtl_B::setForeColor(quint32 New_ForeColor)
{
    fore_ = New_ForeColor;
    emit propertyChanged(QStringLiteral("ForeColor"));
}

void ChimeiCtl_B::setSpeed(qint16 New_Speed)
{
    // The frame timer may sleep several milliseconds between whole pixels:
    // the steps up to now are made at the old speed, and the next wake-up
    // is worked out for the new one.
    const bool moving = frameTimer_.isActive() && !scroll_.pausing();
    if (moving)
        tick();
    speed_ = New_Speed;
    // Frames queued at the old speed are taken back.
    presenter_->stopQueue();
    if (moving)
        scheduleFrame();
    emit propertyChanged(QStringLiteral("Speed"));
}

void ChimeiCtl_B::setScrollStartWait(qint32 New_ScrollStartWait)
{
    wait_ = New_ScrollStartWait;
    if (presenter_->queueing()) {
        presenter_->stopQueue();
        scheduleFrame();
    }
    emit propertyChanged(QStringLiteral("ScrollStartWait"));
}

void ChimeiCtl_B::setMode(qint16 New_Mode)
{
    mode_ = New_Mode;
    emit propertyChanged(QStringLiteral("Mode"));
}

void ChimeiCtl_B::setAppearance(qint16 New_Appearance)
{
    appearance_ = New_Appearance;
    // The strip keeps its drawing; only its background is set again.
    if (appearance_ == 1)
        viewport_->resize(37, 195);
    else
        viewport_->resize(35, 185);
    viewport_->update();
    presenter_->areaChanged(); // the bevel moves the area even where the size stays
    emit propertyChanged(QStringLiteral("Appearance"));
}

void ChimeiCtl_B::setFontMode(qint16 New_FontMode)
{
    fontMode_ = New_FontMode;
    emit propertyChanged(QStringLiteral("FontMode"));
}

void ChimeiCtl_B::setFontBold(bool New_FontBold)
{
    bold_ = New_FontBold;
    emit propertyChanged(QStringLiteral("FontBold"));
}

void ChimeiCtl_B::ReadProperties(const ChimeiStoredProperties& props)
{
    back_ = props.BackColor;
    fore_ = props.ForeColor;
    speed_ = props.Speed;
    wait_ = props.ScrollStartWait;
    mode_ = props.Mode;
    appearance_ = props.Appearance;
    fontMode_ = props.FontMode;
    bold_ = props.FontBold;
    clearStrip();
    viewport_->update();
    presenter_->backgroundChanged();
    presenter_->stripChanged();
}

} // namespace velodna
