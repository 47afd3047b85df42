// The floor for the scroll figure of bench/scrollcpu.sh: the least a Qt
// Widgets program does to move a pre-drawn strip of the stop-name strip's
// size up through a window at the same speed. It redraws at most once a
// display frame, only when the strip has moved a whole pixel, and then only
// the band the move uncovers (the rest is copied by the window system).
// Nothing of ours is linked. Usage: floor_scroll [SPEED] (pixels per 200 ms,
// default 20).
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <cmath>
#include <cstdlib>

namespace {

class FloorScroll : public QWidget {
  public:
    explicit FloorScroll(int speed) : perMs_(speed / 200.0)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFixedSize(36, 192);
        setWindowTitle(QStringLiteral("floor_scroll"));
        // Twenty cells of dots at a pitch of two pixels, like a long name.
        strip_ = QImage(37, 32 * 20, QImage::Format_RGB32);
        strip_.fill(qRgb(0x20, 0x20, 0x20));
        for (int y = 0; y < strip_.height(); y += 2)
            for (int x = 2; x < 34; x += 2)
                if ((x * 7 + y * 3) % 5 < 2)
                    strip_.setPixel(x, y, qRgb(0xFF, 0xA0, 0x00));
        top_ = height();
        shown_ = height();
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setSingleShot(true);
        connect(&timer_, &QTimer::timeout, this, &FloorScroll::frame);
        clock_.start();
        last_ = 0;
        timer_.start(frameMs());
    }

  protected:
    void paintEvent(QPaintEvent* e) override
    {
        QPainter p(this);
        const QRect r = e->rect();
        p.fillRect(r, qRgb(0x20, 0x20, 0x20));
        const QRect target(0, shown_, strip_.width(), strip_.height());
        const QRect visible = target.intersected(r);
        if (!visible.isEmpty())
            p.drawImage(visible, strip_, visible.translated(0, -shown_));
    }

  private:
    int frameMs() const
    {
        const qreal hz = screen() ? screen()->refreshRate() : 60.0;
        return static_cast<int>(std::ceil(1000.0 / (hz > 1 ? hz : 60.0)));
    }

    void frame()
    {
        const qint64 now = clock_.elapsed();
        top_ -= perMs_ * static_cast<double>(now - last_);
        last_ = now;
        if (top_ + strip_.height() <= -height())
            top_ = height();
        const int top = static_cast<int>(std::floor(top_));
        const int dy = top - shown_;
        shown_ = top;
        if (dy < 0 && -dy < height())
            scroll(0, dy);
        else if (dy != 0)
            update();
        // Sleep until the next whole pixel, but never less than a frame.
        const double frac = top_ - std::floor(top_);
        const int toNextPixel = static_cast<int>(std::floor(frac / perMs_)) + 1;
        timer_.start(std::max(frameMs(), toNextPixel));
    }

    QImage strip_;
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_;
    double perMs_;
    double top_;
    int shown_;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int speed = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    FloorScroll w(speed);
    w.show();
    return app.exec();
}
