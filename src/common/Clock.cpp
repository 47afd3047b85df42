#include "common/Clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

namespace velodna {

namespace {
QElapsedTimer& monotonic()
{
    static QElapsedTimer t = [] {
        QElapsedTimer e;
        e.start();
        return e;
    }();
    return t;
}
RealClock g_real;
Clock* g_clock = &g_real;
} // namespace

qint64 RealClock::nowMs() const
{
    return monotonic().elapsed();
}

std::optional<qint64> RealClock::monotonicOffsetMs() const
{
    // QElapsedTimer reads CLOCK_MONOTONIC on the platforms the program runs on.
    return -monotonic().msecsSinceReference();
}

QDateTime RealClock::currentDateTime() const
{
    return QDateTime::currentDateTime();
}

void RealClock::waitExcludingInput(int ms)
{
    if (ms <= 0)
        return;
    if (!QCoreApplication::instance()) {
        QThread::msleep(static_cast<unsigned long>(ms));
        return;
    }
    // Input stays queued in the window system until the wait is over, while
    // paint and timer events keep the windows alive.
    const qint64 deadline = nowMs() + ms;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    while (nowMs() < deadline) {
        timer.start(static_cast<int>(deadline - nowMs()));
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
}

void RealClock::sleepMs(int ms)
{
    if (ms > 0)
        QThread::msleep(static_cast<unsigned long>(ms));
    else
        QThread::yieldCurrentThread();
}

void ManualClock::waitExcludingInput(int ms)
{
    if (ms > 0) {
        now_ += ms;
        waited_ += ms;
    }
}

void ManualClock::sleepMs(int ms)
{
    if (ms > 0) {
        now_ += ms;
        waited_ += ms;
    }
}

Clock& clock()
{
    return *g_clock;
}
void setClock(Clock* c)
{
    g_clock = c ? c : &g_real;
}

} // namespace velodna
