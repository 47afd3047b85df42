#pragma once
// Work of the start-up that needs neither the windows nor the window thread
// runs on a helper thread beside it: mapping the display plug-ins the
// application object is about to load, reading the machine's font
// configuration and then, once the application object exists, its list of
// fonts. The window thread, when it comes to each, finds it done, or waits for
// it as it would have waited for its own doing.
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace velodna {

// The plug-in files Qt will load for the display named by the environment
// before the application object exists: the X11 platform and the compose
// input method, looked up in Qt's plug-in folder. Empty where the environment
// asks for another platform, input method or plug-in folder, which Qt then
// finds on its own.
std::vector<std::string> displayPluginFiles();

class StartUpHelper {
  public:
    // Starts mapping `libraries` and reading the font configuration at once.
    explicit StartUpHelper(std::vector<std::string> libraries);
    ~StartUpHelper(); // finish()
    StartUpHelper(const StartUpHelper&) = delete;
    StartUpHelper& operator=(const StartUpHelper&) = delete;

    // The application object exists: the helper fills its font list too.
    void applicationReady();
    // Stops the helper after what it is doing and waits for it. Called before
    // the application object goes, whose font list the helper may be filling.
    void finish();

  private:
    void run();

    enum class Step { Waiting, FillList, Stop };
    std::vector<std::string> libraries_;
    std::vector<void*> handles_;
    std::mutex mutex_;
    std::condition_variable wake_;
    Step step_ = Step::Waiting;
    std::thread thread_;
};

} // namespace velodna
