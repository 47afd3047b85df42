#pragma once
// What a display update writes, decided without any window: the fares of one
// row (doubled for the late-night fare), the information digits that replace
// them, and the data handed to the ticket preview and the stop-name strip.
#include "console/ConsoleState.h"
#include "console/FareTable.h"
#include "options/OptionSet.h"
#include "panel/CellContent.h"

#include <QDateTime>
#include <QVariant>
#include <optional>
#include <vector>

namespace velodna {

// A late-night fare whose double does not fit the cells' 16-bit values.
struct FareOverflow {
    int cell;
    int fare;
};

struct DisplayPlan {
    // In the order they are written; information digits come after the fares.
    std::vector<CellWrite> writes;
    // The first late-night fare that cannot be doubled. Such a cell is
    // written blank rather than with a wrapped value; the rest of the stop
    // is shown as usual and the update is then reported as failed.
    std::optional<FareOverflow> overflow;
    QString dateText;
    QString timeText;
    qint32 routeNumber = 0;
    qint16 ticketNo = 0;
    qint16 row = 0;
    QString stopName;
};

DisplayPlan planDispData(int n, const FareTable& table, const ConsoleState& state, const OptionSet& options,
                         bool lateNight, const QDateTime& now);

// The user-facing text for a fare that cannot be doubled.
QString fareOverflowMessage(const FareOverflow& o);

// The leading decimal digits of text as a number; a text without digits is 0.
qint64 leadingNumber(const QString& text);

// The section number an entry names: no digits reads as 0, 0 becomes 1 and
// 301 or more becomes 300.
qint16 sectionNumberFromText(const QString& text);

// Moves CurrentStop one row; false (and no change) at either end.
bool stepCurrentStop(ConsoleState& state, bool forward);

struct StepSound {
    QString path; // empty: nothing to play
    qint16 synchronous = 0;
};
// The sound of a step onto row newRow (1-based).
StepSound chooseStepSound(const FareTable& table, int newRow, const OptionSet& options);

// The ticket's date text at the moment of an update.
QString ticketDateText(const ConsoleState& state, const OptionSet& options, const QDateTime& now);

// Today's date as stored at a route set.
QString routeSetDateText(const OptionSet& options, const QDateTime& now);

} // namespace velodna
