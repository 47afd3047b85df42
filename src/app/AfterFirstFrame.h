#pragma once
// Start-up work the panel's first frame does not need runs once that frame has
// been drawn, so the window appears as early as it can.
#include <QObject>

#include <functional>
#include <vector>

class QWidget;

namespace velodna {

// Watches a window for its first paint. Once the paint pass that delivered it
// has returned (the window and its children painted and flushed), the work
// added runs from the event loop, one entry after another in the order it was
// added; an entry that waits in a dialog holds the rest back until it returns.
// Work added after that runs at the event loop's next turn.
class FirstFrameQueue : public QObject {
  public:
    explicit FirstFrameQueue(QWidget* window);
    void add(std::function<void()> work);
    // The first frame has been drawn and the queue has started running.
    bool started() const { return started_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void runNext();

    std::vector<std::function<void()>> work_;
    bool started_ = false;
};

} // namespace velodna
