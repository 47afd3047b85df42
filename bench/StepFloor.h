#pragma once
// The floor of a step on the shown panel: what the platform costs to put the
// same pixels on the screen with nothing of ours in the way. A bare Qt window
// of the panel's size holds a picture of the panel and, step by step,
// repaints from it exactly the area the panel repainted in the same step.
#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QRegion>
#include <QWidget>
#include <QWindow>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

namespace velodna::bench {

// Shows w and waits until the window system has put it on the screen, so no
// step pays for the window's first showing.
inline bool showExposed(QWidget* w)
{
    w->show();
    QElapsedTimer wait;
    wait.start();
    while (!(w->windowHandle() && w->windowHandle()->isExposed()) && wait.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QCoreApplication::processEvents();
    return w->windowHandle() && w->windowHandle()->isExposed();
}

// The area painted in one window during each step, in the window's
// coordinates.
class RepaintRecorder final : public QObject {
  public:
    explicit RepaintRecorder(QWidget* window) : window_(window) { qApp->installEventFilter(this); }
    ~RepaintRecorder() override { qApp->removeEventFilter(this); }
    RepaintRecorder(const RepaintRecorder&) = delete;
    RepaintRecorder& operator=(const RepaintRecorder&) = delete;

    void endStep()
    {
        steps_.push_back(current_);
        current_ = QRegion();
    }
    const std::vector<QRegion>& steps() const { return steps_; }

  protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Paint && o->isWidgetType()) {
            auto* w = static_cast<QWidget*>(o);
            if (w->window() == window_)
                current_ += static_cast<QPaintEvent*>(e)->region().translated(w->mapTo(window_, QPoint()));
        }
        return false;
    }

  private:
    QWidget* window_;
    QRegion current_;
    std::vector<QRegion> steps_;
};

class FloorWindow final : public QWidget {
  public:
    explicit FloorWindow(QPixmap picture) : picture_(std::move(picture))
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFixedSize(picture_.size());
    }

  protected:
    void paintEvent(QPaintEvent* e) override
    {
        // Qt's raster engine hands a copy of more than about 96 lines to its
        // thread pool and waits for it; the least a copy costs is on this
        // thread, in bands.
        constexpr int kBand = 64;
        QPainter p(this);
        for (const QRect& r : e->region()) {
            for (int y = r.top(); y <= r.bottom(); y += kBand) {
                const QRect band(r.left(), y, r.width(), std::min(kBand, r.bottom() + 1 - y));
                p.drawPixmap(band, picture_, band);
            }
        }
    }

  private:
    QPixmap picture_;
};

// Mean microseconds of one floor step, the recorded steps taken in turn
// `count` times.
inline double floorStepMicros(const QPixmap& picture, const std::vector<QRegion>& steps, int count)
{
    FloorWindow w(picture);
    if (steps.empty() || !showExposed(&w))
        return 0;
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < count; ++i) {
        w.update(steps[size_t(i) % steps.size()]);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    return double(t.nsecsElapsed()) / 1000.0 / count;
}

// Runs the measured steps, then the same steps again with their repaints
// recorded, then the floor on those repaints, and reports both means and
// their ratio beside the platform's name. `step` is one whole step: its
// writes and the event processing that paints them.
inline void runAgainstFloor(benchmark::State& state, QWidget* window, const std::function<void()>& step)
{
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    for (auto _ : state)
        step();
    const double stepUs =
        std::chrono::duration<double, std::micro>(Clock::now() - start).count() / double(state.iterations());
    state.SetLabel(QGuiApplication::platformName().toStdString());
    state.counters["step_us"] = stepUs;
    if (!window->isVisible())
        return;
    std::vector<QRegion> steps;
    {
        RepaintRecorder recorder(window);
        for (int i = 0; i < 60; ++i) {
            step();
            recorder.endStep();
        }
        steps = recorder.steps();
    }
    const QPixmap picture = window->grab();
    const int count = int(std::min<benchmark::IterationCount>(state.iterations(), 5000));
    const double floorUs = floorStepMicros(picture, steps, count);
    state.counters["floor_us"] = floorUs;
    state.counters["x_floor"] = floorUs > 0 ? stepUs / floorUs : 0;
}

} // namespace velodna::bench
