#pragma once
// A route's timetable file, <route>tt.csv beside its fare file: one line per
// stop with the stop's row in the fare file and its arrival and departure
// times. hy3tool writes it from a transit feed's trip; velodnactl steps a
// route at its times. docs/fare-files.md describes the layout.
#include <QByteArray>
#include <QString>
#include <QStringView>
#include <optional>
#include <vector>

namespace velodna {

// Times are seconds after the midnight that starts the service day, so a
// trip running past midnight goes on at 24:00:00 and beyond.
struct TimetableStop {
    int row = 0; // 1-based record of the fare file
    std::optional<int> arrival;
    std::optional<int> departure;
};

// "H:MM:SS" or "HH:MM:SS", hours up to 99. Nothing for anything else.
std::optional<int> parseTimetableTime(QStringView text);
// "HH:MM:SS".
QString timetableTimeText(int seconds);

// "12" → "12tt.csv".
QString timetableFileName(const QString& route);

// The file image: a header line, then "row,arrival,departure" per stop; a
// time the trip does not give is left empty. UTF-8 (ASCII), LF.
QByteArray writeTimetableFile(const std::vector<TimetableStop>& stops);

struct TimetableRead {
    // Every stop with both times: a missing arrival is the departure and the
    // other way round; a stop with neither is placed between the stops
    // around it in proportion to its position, as for a stop the trip passes
    // without a timed halt.
    std::vector<TimetableStop> stops;
    QString error; // "line 3: ..."; set: stops is empty
};

// Refuses a header it does not know, rows that are not increasing,
// unreadable times, times that go back, and a first or last stop without a
// time.
TimetableRead readTimetableFile(const QByteArray& bytes);

// Far above a 301-stop timetable; a wrong file is not read whole.
inline constexpr qint64 kMaxTimetableBytes = 1024 * 1024;

} // namespace velodna
