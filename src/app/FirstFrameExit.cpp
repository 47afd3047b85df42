#include "app/FirstFrameExit.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QGuiApplication>
#include <QSet>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sys/resource.h>
#include <unistd.h>

#if VELODNA_HAVE_XCB
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#endif

namespace velodna {

namespace {

qint64 nanoseconds(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Milliseconds since the kernel started this process, in clock ticks
// (10 ms here); -1 when /proc cannot tell.
double msSinceProcessStart()
{
    QFile f(QStringLiteral("/proc/self/stat"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray stat = f.read(4096);
    // The command name in parentheses may hold spaces; field 22 (start time)
    // is the 20th after its closing parenthesis.
    const int close = stat.lastIndexOf(')');
    if (close < 0)
        return -1;
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    if (fields.size() < 20)
        return -1;
    bool ok = false;
    const qulonglong startTicks = fields.at(19).toULongLong(&ok);
    const long hz = sysconf(_SC_CLK_TCK);
    if (!ok || hz <= 0)
        return -1;
    const double startMs = double(startTicks) * 1000.0 / double(hz);
    return double(nanoseconds(CLOCK_BOOTTIME)) / 1e6 - startMs;
}

// Shared objects mapped into the process at this moment, plug-ins included.
int sharedLibraryCount()
{
    QFile f(QStringLiteral("/proc/self/maps"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    // /proc files report a size of 0, so read to the end instead of by size.
    const QList<QByteArray> lines = f.readAll().split('\n');
    QSet<QByteArray> paths;
    for (const QByteArray& line : lines) {
        const int slash = line.indexOf('/');
        if (slash < 0)
            continue;
        const QByteArray path = line.mid(slash);
        if (path.contains(".so"))
            paths.insert(path);
    }
    return int(paths.size());
}

// The calling thread's time on a processor and its time runnable but kept
// waiting for one, in milliseconds since it started (/proc/thread-self/schedstat);
// both -1 when the kernel does not tell.
struct ThreadTimes {
    double runMs = -1;
    double waitMs = -1;
};

ThreadTimes threadTimes()
{
    QFile f(QStringLiteral("/proc/thread-self/schedstat"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QList<QByteArray> fields = f.readLine().trimmed().split(' ');
    if (fields.size() < 2)
        return {};
    bool okRun = false, okWait = false;
    const qulonglong run = fields.at(0).toULongLong(&okRun);
    const qulonglong wait = fields.at(1).toULongLong(&okWait);
    if (!okRun || !okWait)
        return {};
    return {double(run) / 1e6, double(wait) / 1e6};
}

// Waits until the X server has handled every request sent so far, the
// frame's image among them. Other platforms have drawn once the flush returns.
void waitForWindowSystem()
{
#if VELODNA_HAVE_XCB
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 && x11->connection()) {
        xcb_connection_t* c = x11->connection();
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }
#endif
}

[[noreturn]] void reportAndExit(const std::function<void()>& beforeExit)
{
    waitForWindowSystem();
    const qint64 monotonicNs = nanoseconds(CLOCK_MONOTONIC);
    const double sinceStart = msSinceProcessStart();
    // Called on the window thread.
    const ThreadTimes window = threadTimes();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("VELODNA_FIRST_FRAME since_start_ms=%.0f maxrss_kib=%ld shared_libs=%d monotonic_ns=%lld "
                "window_thread_run_ms=%.1f window_thread_wait_ms=%.1f\n",
                sinceStart, usage.ru_maxrss, sharedLibraryCount(), static_cast<long long>(monotonicNs),
                window.runMs, window.waitMs);
    std::fflush(stdout);
    // What must not outlive the process goes first (the settings file's
    // lock); otherwise straight out: no shutdown step runs, so nothing is
    // saved.
    if (beforeExit)
        beforeExit();
    std::_Exit(0);
}

} // namespace

bool exitAfterFirstFrameRequested()
{
    return qgetenv("VELODNA_EXIT_AFTER_FIRST_FRAME") == "1";
}

void reportFirstFrameAndExit(const std::function<void()>& beforeExit)
{
    reportAndExit(beforeExit);
}

} // namespace velodna
