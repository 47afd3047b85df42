#pragma once
// Whether the windows have a display to go to, asked before the application
// object exists: Qt ends a start whose window system cannot be reached in an
// abort, with a message about reinstalling. The check follows Qt's own choice
// of platform (-platform, then QT_QPA_PLATFORM, then the session's) and
// connects the way that platform would.
#include <QByteArray>
#include <QString>

namespace velodna {

struct DisplayCheck {
    enum class Result {
        Usable,           // reachable, or a platform this check does not judge (offscreen, vnc, ...)
        NotSet,           // no display named anywhere
        CannotOpenX,      // the X display named cannot be opened
        CannotOpenWayland // the Wayland display named cannot be reached
    };
    Result result = Result::Usable;
    QByteArray display; // the display tried, as named (for the message)
    QByteArray reason;  // why the X server refused, in its own words
};

// argc and argv as main receives them; reads the environment.
DisplayCheck checkDisplay(int argc, char** argv);

// The one line saying why the program cannot start and what works without a
// display, in the language of the installed translations (a
// QCoreApplication must exist).
QString noDisplayMessage(const DisplayCheck& check);

inline constexpr int kExitNoDisplay = 1;

} // namespace velodna
