#include "app/AfterFirstFrame.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

#include <utility>

namespace velodna {

namespace {

class FirstPaintRunner : public QObject {
  public:
    FirstPaintRunner(QWidget* window, std::function<void()> work) : QObject(window), work_(std::move(work))
    {
        window->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            // The filter runs before the paint; a queued call runs once the
            // paint pass and the flush of the back buffer have returned.
            QPointer<FirstPaintRunner> self(this);
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self] {
                    if (!self)
                        return;
                    std::function<void()> work = std::move(self->work_);
                    self->deleteLater();
                    if (work)
                        work();
                },
                Qt::QueuedConnection);
        }
        return false;
    }

  private:
    std::function<void()> work_;
};

} // namespace

void runAfterFirstFrame(QWidget* window, std::function<void()> work)
{
    if (!window)
        return;
    new FirstPaintRunner(window, std::move(work));
}

} // namespace velodna
