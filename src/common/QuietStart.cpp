/*
 * Puts a filter in front of the message handler found at installation, which g_previous keeps for
 * passing on the rest.
 */
#include "common/QuietStart.h"

#include <QMessageLogContext>

namespace velodna {

namespace {
QtMessageHandler g_previous = nullptr;
bool g_installed = false;

void filterMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (isHarmlessStartupMessage(type, message))
        return;
    if (g_previous)
        g_previous(type, context, message);
}
} // namespace

bool isHarmlessStartupMessage(QtMsgType type, const QString& message)
{
    if (type != QtWarningMsg)
        return false;
    return message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to "));
}

void installQuietMessageFilter()
{
    // A second installation would store filterMessage as its own predecessor, and the next message
    // passed on would recurse without end.
    if (g_installed)
        return;
    g_installed = true;
    g_previous = qInstallMessageHandler(filterMessage);
}

} // namespace velodna
