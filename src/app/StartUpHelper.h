#pragma once
// Work of the start-up that needs neither the windows nor the window thread
// runs on a helper thread beside it: reading the machine's font
// configuration, connecting to the session bus and bringing in the pages of
// data the first frame is sure to read (the stored panel picture); then, once
// the application object exists, Xlib's first conversion of a window title
// and Qt's list of fonts. The window thread, when it comes to each, finds it
// done, or waits for it as it would have waited for its own doing.
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

namespace velodna {

class StartUpHelper {
  public:
    // Starts at once; the calling thread stays Qt's main thread, whichever of
    // the two uses Qt first. `readIn` is read-only data of the program's own
    // that the first frame reads; the helper touches each of its pages once,
    // so the window thread does not wait for them to be mapped.
    // `connectSessionBus`: the program will show windows, whose accessibility
    // support connects to the session bus at the first control made.
    explicit StartUpHelper(std::vector<std::span<const std::byte>> readIn = {},
                           bool connectSessionBus = false);
    ~StartUpHelper(); // finish()
    StartUpHelper(const StartUpHelper&) = delete;
    StartUpHelper& operator=(const StartUpHelper&) = delete;

    // The application object exists: the helper fills its font list too,
    // and warms the conversion of window titles for the X11 display (an Xlib
    // Display*, or null).
    void applicationReady(void* x11Display = nullptr);
    // Stops the helper after what it is doing and waits for it. Called before
    // the application object goes, whose font list the helper may be filling.
    void finish();

  private:
    void run();

    enum class Step { Waiting, FillList, Stop };
    std::vector<std::span<const std::byte>> readIn_;
    bool connectSessionBus_ = false;
    void* x11Display_ = nullptr;
    std::mutex mutex_;
    std::condition_variable wake_;
    Step step_ = Step::Waiting;
    std::thread thread_;
};

} // namespace velodna
