#pragma once
// The tools draw and measure with Qt's GUI classes but need no screen: they
// use the desktop's display when there is one and Qt's offscreen platform
// otherwise. Call before the QGuiApplication is made.
#include <QByteArray>
#include <QtGlobal>

namespace velodna {

inline void chooseToolPlatform()
{
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return;
    if (!qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb;offscreen");
    else if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "wayland;offscreen");
    else
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

} // namespace velodna
