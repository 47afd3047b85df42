#include "app/FontWarmUp.h"

#include <QFontDatabase>
#include <QStringList>
#include <fontconfig/fontconfig.h>

namespace velodna {

FontWarmUp::FontWarmUp() : thread_([this] { run(); }) {}

FontWarmUp::~FontWarmUp()
{
    finish();
}

void FontWarmUp::applicationReady()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (step_ == Step::Waiting)
            step_ = Step::FillList;
    }
    wake_.notify_one();
}

void FontWarmUp::finish()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        step_ = Step::Stop;
    }
    wake_.notify_one();
    if (thread_.joinable())
        thread_.join();
}

void FontWarmUp::run()
{
    // fontconfig reads its configuration and font caches once per process,
    // for whichever thread asks first; Qt asks again and finds them read.
    FcInit();
    std::unique_lock<std::mutex> lock(mutex_);
    wake_.wait(lock, [this] { return step_ != Step::Waiting; });
    if (step_ != Step::FillList)
        return;
    lock.unlock();
    // Qt's font list is one for all threads and guarded by Qt; the window
    // thread's first look-up finds it filled, or waits for it.
    (void)QFontDatabase::families();
}

} // namespace velodna
