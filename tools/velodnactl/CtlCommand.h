#pragma once
// What velodnactl is asked to do, read from its command line, and the plain
// logic of its answers: the state as JSON and as text, and when each step of
// a timetable run is due. Kept apart from the bus so it is testable alone.
#include "console/RouteTimetable.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>
#include <vector>

namespace velodna {

enum CtlExit {
    kCtlOk = 0,
    kCtlRefused = 1,    // the program refused the call; its message is printed
    kCtlUsage = 2,      // wrong arguments
    kCtlNotRunning = 3, // no session bus, or the program is not on it
    kCtlFailed = 4,     // no usable answer, a run that could not go on, a bad timetable
};

enum class CtlVerb {
    Help,
    Version,
    Route,
    Reset,
    Next,
    Back,
    Clear,
    LateNight,
    Tape,
    Backlight,
    State,
    Watch,
    Run
};

struct CtlCommand {
    CtlVerb verb = CtlVerb::Help;
    QString route;   // route
    QString section; // route
    bool on = false; // clear, late-night
    QString word;    // tape: next|back|stop; backlight: off|on1|on2
    bool json = false;
    // run: a fixed pace (interval, optionally through the tape), or the
    // route's timetable at a speed.
    std::optional<double> interval; // seconds
    bool tape = false;
    bool timetable = false;
    double speed = 1.0;
    QString fareFolder = QStringLiteral(".");
};

struct CtlParse {
    std::optional<CtlCommand> command;
    QString error; // in the command-line language; set: no command
};

// args without the program's name.
CtlParse parseCtlArguments(const QStringList& args);

QString ctlUsageText();
QString ctlHelpText();

// The state as JSON: numbers, texts, booleans, the fares as an array.
QJsonObject ctlStateJson(const QVariantMap& state);
// One line: "route 12 section 1: stop 3 (3/28) 市役所前".
QString ctlStateLine(const QVariantMap& state);
// The whole state, a line for each part.
QString ctlStateText(const QVariantMap& state);

// Milliseconds after the start of a timetable run begun at startRow when the
// step leaving row is due: the time from the start row's arrival to the
// row's departure, divided by speed. Nothing when a row is not in the
// timetable.
std::optional<qint64> ctlTimetableStepDue(const std::vector<TimetableStop>& stops, int startRow, int row,
                                          double speed);

} // namespace velodna
