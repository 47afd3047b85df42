#include "app/StartUpHelper.h"

#include "common/AppInfo.h"

#include <QDBusConnection>
#include <QFontDatabase>
#include <QStringList>
#include <QThread>
#include <fontconfig/fontconfig.h>
#include <string>
#include <unistd.h>

#if VELODNA_HAVE_XLIB
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

namespace velodna {

StartUpHelper::StartUpHelper(std::vector<std::span<const std::byte>> readIn, bool connectSessionBus)
    : readIn_(std::move(readIn)), connectSessionBus_(connectSessionBus)
{
    // Qt takes for its main thread the first thread that asks which thread it
    // is on, and the helper's first use of Qt may come before the application
    // object's. Asked here first, on the thread that goes on to make the
    // application object.
    (void)QThread::currentThread();
    thread_ = std::thread([this] { run(); });
}

StartUpHelper::~StartUpHelper()
{
    finish();
}

void StartUpHelper::applicationReady(void* x11Display)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (step_ == Step::Waiting) {
            step_ = Step::FillList;
            x11Display_ = x11Display;
        }
    }
    wake_.notify_one();
}

void StartUpHelper::finish()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        step_ = Step::Stop;
    }
    wake_.notify_one();
    if (thread_.joinable())
        thread_.join();
}

void StartUpHelper::run()
{
    // fontconfig reads its configuration and font caches once per process,
    // for whichever thread asks first; Qt asks again and finds them read.
    FcInit();
    // Qt keeps one session bus connection per process, made by whichever
    // thread asks first. The window thread asks when the first control is
    // made, for the accessibility support, and would wait there for the
    // connection (several milliseconds, more when no bus is found and an
    // automatic start is tried). Made from here, the connection starts with
    // its messages delivered at once rather than from the event loop's start;
    // the program offers nothing on that bus, so nothing is asked of it early.
    // After fontconfig: the first frame came a little sooner that way round.
    if (connectSessionBus_)
        (void)QDBusConnection::sessionBus();
    // A page of the program's data is mapped at its first read, for every
    // thread at once. Reading one byte of each is all it takes.
    const long page = sysconf(_SC_PAGESIZE);
    if (page > 0) {
        unsigned sum = 0;
        for (const std::span<const std::byte>& data : readIn_)
            for (std::size_t at = 0; at < data.size(); at += std::size_t(page))
                sum += unsigned(*static_cast<const volatile std::byte*>(&data[at]));
        (void)sum;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    wake_.wait(lock, [this] { return step_ != Step::Waiting; });
    if (step_ != Step::FillList)
        return;
    void* const display = x11Display_;
    lock.unlock();
#if VELODNA_HAVE_XLIB
    // Qt gives Xlib every window title as well, converted to compound text
    // when it is not Latin-1, as the program's Japanese titles are. The first
    // conversion reads Xlib's locale files and asks the display for the name
    // of that text type: done here, the window thread finds both known. Qt
    // has made Xlib safe to use from any thread.
    if (display) {
        std::string title = kConsoleTitle;
        char* titles[] = {title.data()};
        XTextProperty converted{};
        if (XmbTextListToTextProperty(static_cast<Display*>(display), titles, 1, XStdICCTextStyle,
                                      &converted) >= Success &&
            converted.value)
            XFree(converted.value);
    }
#else
    (void)display;
#endif
    // Qt's font list is one for all threads and guarded by Qt; the window
    // thread's first look-up finds it filled, or waits for it.
    (void)QFontDatabase::families();
}

} // namespace velodna
