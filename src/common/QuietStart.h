#pragma once
// Keeps the terminal quiet on a normal start: messages that only say a
// default was taken, which a user can do nothing about, are dropped; every
// other message goes on to Qt's own handler as before.
#include <QString>
#include <QtGlobal>

namespace velodna {
// True for a message known to be harmless: Qt choosing its own runtime
// folder because XDG_RUNTIME_DIR is not set (usual under su, sudo, cron and
// in containers).
bool isHarmlessStartupMessage(QtMsgType type, const QString& message);
// Installs the filter; call first thing in main, before the application
// object exists. Installing it twice does no harm.
void installQuietMessageFilter();
} // namespace velodna
