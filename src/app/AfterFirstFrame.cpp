#include "app/AfterFirstFrame.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include <utility>

namespace velodna {

FirstFrameQueue::FirstFrameQueue(QWidget* window) : QObject(window)
{
    window->installEventFilter(this);
}

void FirstFrameQueue::add(std::function<void()> work)
{
    work_.push_back(std::move(work));
    if (started_ && work_.size() == 1)
        QMetaObject::invokeMethod(this, &FirstFrameQueue::runNext, Qt::QueuedConnection);
}

bool FirstFrameQueue::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Paint && !started_) {
        watched->removeEventFilter(this);
        started_ = true;
        // The filter runs before the paint; a queued call runs once the
        // paint pass and the flush of the back buffer have returned.
        QMetaObject::invokeMethod(this, &FirstFrameQueue::runNext, Qt::QueuedConnection);
    }
    return false;
}

void FirstFrameQueue::runNext()
{
    // One entry at a time, each taken off before it runs: an entry that
    // opens a dialog neither runs twice nor lets the rest overtake it.
    while (!work_.empty()) {
        std::function<void()> work = std::move(work_.front());
        work_.erase(work_.begin());
        if (work)
            work();
    }
}

} // namespace velodna
