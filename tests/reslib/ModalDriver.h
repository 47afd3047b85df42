#pragma once
// Drives a modal dialog from inside its own event loop: once a visible
// top-level widget with the given object name appears, act runs on it.
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace velodna::testing {

template <typename T> void whenShown(const QString& objectName, std::function<void(T*)> act)
{
    // Owned by the application, so a watcher still waiting at exit is freed.
    auto* timer = new QTimer(qApp);
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, objectName, act] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible() || w->objectName() != objectName)
                continue;
            if (auto* t = qobject_cast<T*>(w)) {
                timer->stop();
                timer->deleteLater();
                act(t);
                return;
            }
        }
        // Gives up after ~5 s so a dialog that never opens cannot leave the
        // timer running into later tests.
        if (++*tries > 500) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start(10);
}

} // namespace velodna::testing
