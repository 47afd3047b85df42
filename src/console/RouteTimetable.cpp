/*
 * Converts a route's stop times between memory and CSV text. Writing puts out the stops as given,
 * without checking them. Reading first parses and checks line by line, then fills in absent times,
 * and finally checks the order between neighbouring stops. The filling relies on the first and
 * last stops being timed, so that is tested before it starts. The first problem ends the read with
 * an error naming a line and no stops.
 */
#include "console/RouteTimetable.h"

#include "console/FareFile.h"

#include <QList>

namespace velodna {

namespace {

// Shared by writer and reader, so the two agree on the first line; changing it makes existing
// files unreadable.
const char kHeader[] = "row,arrival,departure";

QString lineError(int line, const QString& text)
{
    return QStringLiteral("line %1: %2").arg(line).arg(text);
}

} // namespace

std::optional<int> parseTimetableTime(QStringView text)
{
    const QList<QStringView> parts = text.split(u':');
    if (parts.size() != 3 || parts[0].size() < 1 || parts[0].size() > 2 || parts[1].size() != 2 ||
        parts[2].size() != 2)
        return std::nullopt;
    int v[3];
    for (int i = 0; i < 3; ++i) {
        // Checked by character because toInt alone would also accept a sign, as in "+5".
        for (QChar c : parts[i])
            if (c < u'0' || c > u'9')
                return std::nullopt;
        v[i] = parts[i].toInt();
    }
    if (v[1] > 59 || v[2] > 59)
        return std::nullopt;
    // Hours are not wrapped at 24: "25:10:00" gives 90600.
    return v[0] * 3600 + v[1] * 60 + v[2];
}

QString timetableTimeText(int seconds)
{
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString timetableFileName(const QString& route)
{
    return route + QStringLiteral("tt.csv");
}

QByteArray writeTimetableFile(const std::vector<TimetableStop>& stops)
{
    QByteArray out(kHeader);
    out += '\n';
    for (const TimetableStop& s : stops) {
        out += QByteArray::number(s.row) + ',';
        if (s.arrival)
            out += timetableTimeText(*s.arrival).toLatin1();
        out += ',';
        if (s.departure)
            out += timetableTimeText(*s.departure).toLatin1();
        out += '\n';
    }
    return out;
}

TimetableRead readTimetableFile(const QByteArray& bytes)
{
    TimetableRead out;
    // Drops the stops gathered so far, so a caller cannot mistake a partial read for a result.
    auto fail = [&out](int line, const QString& text) {
        out.stops.clear();
        out.error = lineError(line, text);
        return out;
    };
    // A final newline leaves an empty last piece, which is removed here; the trimming further down
    // takes off the CR of CRLF files.
    QList<QByteArray> lines = bytes.split('\n');
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    // Blank lines are skipped, so a stop's index does not give its line number.
    std::vector<int> lineOf; // each stop's line, for the messages
    if (lines.isEmpty() || lines.front().trimmed() != kHeader)
        return fail(1, QStringLiteral("the first line is not \"%1\"").arg(QLatin1String(kHeader)));
    for (int n = 1; n < lines.size(); ++n) {
        const int line = n + 1;
        const QString text = QString::fromLatin1(lines[n].trimmed());
        if (text.isEmpty())
            continue;
        const QStringList f = text.split(u',');
        if (f.size() != 3)
            return fail(line, QStringLiteral("not three fields"));
        TimetableStop s;
        bool ok = false;
        s.row = f[0].trimmed().toInt(&ok);
        if (!ok || s.row < 1 || s.row > kMaxFareRecords)
            return fail(line, QStringLiteral("row \"%1\" is not 1..%2").arg(f[0]).arg(kMaxFareRecords));
        // Strictly increasing, so duplicates are refused, but gaps are allowed: row 5 may follow
        // row 2.
        if (!out.stops.empty() && s.row <= out.stops.back().row)
            return fail(line,
                        QStringLiteral("row %1 does not follow row %2").arg(s.row).arg(out.stops.back().row));
        for (int k = 1; k <= 2; ++k) {
            const QString t = f[k].trimmed();
            if (t.isEmpty())
                continue;
            const std::optional<int> v = parseTimetableTime(t);
            if (!v)
                return fail(line, QStringLiteral("\"%1\" is not a time (HH:MM:SS)").arg(t));
            (k == 1 ? s.arrival : s.departure) = v;
        }
        if (s.arrival && s.departure && *s.departure < *s.arrival)
            return fail(line, QStringLiteral("departs before it arrives"));
        out.stops.push_back(s);
        lineOf.push_back(line);
    }
    if (out.stops.empty())
        return fail(1, QStringLiteral("no stops"));

    // With one stop both passes look at the same entry, and it is reported as the first.
    const int count = int(out.stops.size());
    for (int k : {0, count - 1})
        if (!out.stops[size_t(k)].arrival && !out.stops[size_t(k)].departure)
            return fail(lineOf[size_t(k)], QStringLiteral("the %1 stop has no time")
                                               .arg(k == 0 ? QLatin1String("first") : QLatin1String("last")));
    // After this pass a stop has either both times or neither, so testing arrival alone is enough
    // below.
    for (TimetableStop& s : out.stops) {
        if (!s.arrival)
            s.arrival = s.departure;
        if (!s.departure)
            s.departure = s.arrival;
    }
    // Untimed stops between two timed ones, spread evenly.
    for (int k = 1; k < count; ++k) {
        if (out.stops[size_t(k)].arrival)
            continue;
        int next = k;
        // Ends within the list because the last stop is known to be timed.
        while (!out.stops[size_t(next)].arrival)
            ++next;
        const int from = *out.stops[size_t(k - 1)].departure;
        const int to = *out.stops[size_t(next)].arrival;
        const int span = next - (k - 1);
        for (int j = k; j < next; ++j) {
            // With a departure at 100, an arrival at 160 and two untimed stops between, span is 3
            // and the stops get 120 and 140. The product is taken in 64 bits and divided last, so
            // fractions of a second are cut only once per stop.
            const int t = from + int(qint64(to - from) * (j - (k - 1)) / span);
            out.stops[size_t(j)].arrival = out.stops[size_t(j)].departure = t;
        }
        // The loop's own increment then moves past this timed stop.
        k = next;
    }
    // Runs after the filling so that untimed stops cannot hide times that go back: a departure at
    // 200 and an arrival at 100 around one untimed stop place it at 150, which is refused here.
    for (int k = 1; k < count; ++k)
        if (*out.stops[size_t(k)].arrival < *out.stops[size_t(k - 1)].departure)
            return fail(lineOf[size_t(k)], QStringLiteral("arrives before the stop before it departs"));
    return out;
}

} // namespace velodna
