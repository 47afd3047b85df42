#include "app/DisplayCheck.h"

#include "common/AppInfo.h"

#include <QCoreApplication>
#include <QList>

#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#ifdef VELODNA_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace velodna {
namespace {

using Result = DisplayCheck::Result;

// Qt takes its own switches with one dash or two, the value as the next
// argument; the last one given counts.
std::optional<QByteArray> qtSwitchValue(int argc, char** argv, const char* name)
{
    std::optional<QByteArray> value;
    for (int i = 1; i + 1 < argc; ++i) {
        const char* a = argv[i];
        if (a[0] == '-' && a[1] == '-')
            ++a;
        if (a[0] == '-' && std::strcmp(a + 1, name) == 0)
            value = QByteArray(argv[++i]);
    }
    return value;
}

// The platforms Qt will try, in order: a list separated by ';', each entry
// a plug-in name with its options after ':'. Without a choice, this Qt's
// own default is xcb, with Wayland tried first in a Wayland session.
QList<QByteArray> platformCandidates(int argc, char** argv)
{
    QByteArray chosen = qtSwitchValue(argc, argv, "platform").value_or(qgetenv("QT_QPA_PLATFORM"));
    QList<QByteArray> names;
    if (chosen.trimmed().isEmpty()) {
        if (qEnvironmentVariableIsSet("WAYLAND_DISPLAY") || qgetenv("XDG_SESSION_TYPE") == "wayland")
            names << QByteArrayLiteral("wayland");
        names << QByteArrayLiteral("xcb");
        return names;
    }
    for (const QByteArray& entry : chosen.split(';')) {
        const qsizetype colon = entry.indexOf(':');
        const QByteArray name = (colon < 0 ? entry : entry.first(colon)).trimmed();
        if (!name.isEmpty())
            names << name;
    }
    return names;
}

DisplayCheck checkX(int argc, char** argv)
{
    // The xcb platform reads -display before DISPLAY; an empty one means
    // DISPLAY to the X libraries too.
    QByteArray name = qtSwitchValue(argc, argv, "display").value_or(QByteArray());
    if (name.isEmpty())
        name = qgetenv("DISPLAY");
    if (name.isEmpty())
        return {Result::NotSet, QByteArrayLiteral("DISPLAY"), {}};
#ifdef VELODNA_HAVE_XCB
    // A whole connection, not just the socket: a server that refuses this
    // client (its authorisation) refuses Qt too. The X library writes a
    // refusing server's reason straight to stderr; it is caught for the
    // message's one line. No other thread runs yet to write there meanwhile.
    int caught[2] = {-1, -1};
    const int savedStderr = ::dup(STDERR_FILENO);
    if (savedStderr >= 0 && ::pipe2(caught, O_CLOEXEC | O_NONBLOCK) == 0) {
        ::dup2(caught[1], STDERR_FILENO);
        ::close(caught[1]);
    }
    xcb_connection_t* c = xcb_connect(name.constData(), nullptr);
    const bool failed = xcb_connection_has_error(c) != 0;
    xcb_disconnect(c);
    QByteArray reason;
    if (caught[0] >= 0) {
        ::dup2(savedStderr, STDERR_FILENO);
        char buffer[512];
        const ssize_t n = ::read(caught[0], buffer, sizeof buffer);
        if (n > 0)
            reason = QByteArray(buffer, n).simplified();
        ::close(caught[0]);
    }
    if (savedStderr >= 0)
        ::close(savedStderr);
    if (failed)
        return {Result::CannotOpenX, name, reason};
#endif
    return {Result::Usable, name, {}};
}

// Where a Wayland client connects: WAYLAND_DISPLAY, else "wayland-0", in
// XDG_RUNTIME_DIR unless given as a whole path.
DisplayCheck checkWayland()
{
    if (qEnvironmentVariableIsSet("WAYLAND_SOCKET")) // a connection handed down already
        return {Result::Usable, {}, {}};
    const QByteArray given = qgetenv("WAYLAND_DISPLAY");
    const QByteArray name = given.isEmpty() ? QByteArrayLiteral("wayland-0") : given;
    QByteArray path = name;
    if (!name.startsWith('/')) {
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        if (runtime.isEmpty())
            path.clear();
        else
            path = runtime + '/' + name;
    }
    bool reached = false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (!path.isEmpty() && size_t(path.size()) < sizeof address.sun_path) {
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd >= 0) {
            reached = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
            ::close(fd);
        }
    }
    if (reached)
        return {Result::Usable, name, {}};
    if (given.isEmpty())
        return {Result::NotSet, QByteArrayLiteral("WAYLAND_DISPLAY"), {}};
    return {Result::CannotOpenWayland, name, {}};
}

} // namespace

DisplayCheck checkDisplay(int argc, char** argv)
{
    std::optional<DisplayCheck> notSet;
    std::optional<DisplayCheck> cannotOpen;
    for (const QByteArray& platform : platformCandidates(argc, argv)) {
        DisplayCheck check;
        if (platform == "xcb")
            check = checkX(argc, argv);
        else if (platform.startsWith("wayland"))
            check = checkWayland();
        else
            return {}; // offscreen, minimal, vnc, a frame buffer: Qt's to judge
        if (check.result == Result::Usable)
            return check;
        auto& slot = check.result == Result::NotSet ? notSet : cannotOpen;
        if (!slot)
            slot = check;
    }
    // A display that was named but failed says more than one not named.
    if (cannotOpen)
        return *cannotOpen;
    if (notSet)
        return *notSet;
    return {};
}

QString noDisplayMessage(const DisplayCheck& check)
{
    const QString program = QString::fromLatin1(kAppTitle);
    const QString display = QString::fromLocal8Bit(check.display);
    QString reason;
    switch (check.result) {
    case Result::Usable:
        return {};
    case Result::NotSet:
        reason = QCoreApplication::translate("main", "%1 needs a display for its windows, and %2 is not set.")
                     .arg(program, display);
        break;
    case Result::CannotOpenX:
        if (check.reason.isEmpty())
            reason = QCoreApplication::translate(
                         "main", "%1 needs a display for its windows, and cannot open X display \"%2\".")
                         .arg(program, display);
        else
            reason = QCoreApplication::translate(
                         "main", "%1 needs a display for its windows, and cannot open X display \"%2\" (%3).")
                         .arg(program, display, QString::fromLocal8Bit(check.reason));
        break;
    case Result::CannotOpenWayland:
        reason = QCoreApplication::translate(
                     "main", "%1 needs a display for its windows, and cannot reach Wayland display \"%2\".")
                     .arg(program, display);
        break;
    }
    // Two sentences on one line: Japanese puts no space between them.
    return QCoreApplication::translate("main", "%1 %2", "two sentences of one line")
        .arg(reason, QCoreApplication::translate(
                         "main", "Without one, --export-png draws the panel into a PNG file (see --help)."));
}

} // namespace velodna
