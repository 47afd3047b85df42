#pragma once
// Reading the machine's font configuration and the list of its fonts takes a
// few milliseconds, paid at the first text a window measures. A helper thread
// reads them while the window thread connects to the display and builds the
// windows; a window that measures text sooner waits for it, as it would have
// waited for its own reading.
#include <condition_variable>
#include <mutex>
#include <thread>

namespace velodna {

class FontWarmUp {
  public:
    // Starts reading the font configuration at once.
    FontWarmUp();
    ~FontWarmUp(); // finish()
    FontWarmUp(const FontWarmUp&) = delete;
    FontWarmUp& operator=(const FontWarmUp&) = delete;

    // The application object exists: the helper fills its font list too.
    void applicationReady();
    // Stops the helper after what it is doing and waits for it. Called before
    // the application object goes, whose font list the helper may be filling.
    void finish();

  private:
    void run();

    enum class Step { Waiting, FillList, Stop };
    std::mutex mutex_;
    std::condition_variable wake_;
    Step step_ = Step::Waiting;
    std::thread thread_;
};

} // namespace velodna
