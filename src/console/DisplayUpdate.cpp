/*
 * Works out what a stop change or redraw puts on the panel, as plain values and without touching a
 * window. Entry text is reduced to its leading number, which is then held to the section range or
 * passed on as the route number. Stepping moves the row index in the state; the new row then picks
 * the step sound and fills a plan of cell writes and ticket texts. Apart from stepCurrentStop, the
 * functions change nothing they are given, so a plan can be rebuilt for the same row.
 */
#include "console/DisplayUpdate.h"

#include "console/FareFile.h"

#include <algorithm>
#include <limits>

namespace velodna {

qint64 leadingNumber(const QString& text)
{
    // The same reading of leading digits that names the route's files.
    bool ok = false;
    // routeDecimalText leaves digits only, so the conversion fails just when the number exceeds 64
    // bits. That case and anything above 2147483647 return that ceiling, which keeps the later
    // cast to qint32 exact.
    const qint64 v = routeDecimalText(text).toLongLong(&ok);
    if (!ok || v > std::numeric_limits<qint32>::max())
        return std::numeric_limits<qint32>::max();
    return v;
}

qint16 sectionNumberFromText(const QString& text)
{
    const qint64 v = leadingNumber(text);
    if (v <= 0)
        return 1;
    if (v >= 301)
        return 300;
    return static_cast<qint16>(v);
}

bool stepCurrentStop(ConsoleState& state, bool forward)
{
    if (forward) {
        // With StopCount 0 the limit is -1 and the step is refused; with 5 stops the last index is
        // 4.
        if (state.CurrentStop >= state.StopCount - 1)
            return false;
        ++state.CurrentStop;
    } else {
        if (state.CurrentStop <= 0)
            return false;
        --state.CurrentStop;
    }
    return true;
}

StepSound chooseStepSound(const FareTable& table, int newRow, const OptionSet& options)
{
    StepSound s;
    s.synchronous = optionValue(options.Option6[0]);
    if (options.Option2[0]) {
        s.path = options.txtSelectSound[7];
        return s;
    }
    // The list index is 0-based and fare columns start at 1, so an unselected list (-1) gives
    // column 0 and an empty path.
    const int column = options.Combo1 + 1;
    if (column < 1 || column > kDataColumnCount)
        return s;
    switch (table.row(newRow).Fares[column]) {
    case 1: s.path = options.txtSelectSound[8]; break;
    case 2: s.path = options.txtSelectSound[9]; break;
    case 3: s.path = options.txtSelectSound[10]; break;
    default: break;
    }
    return s;
}

QString ticketDateText(const ConsoleState& state, const OptionSet& options, const QDateTime& now)
{
    if (options.Option4[0])
        return now.date().toString(QStringLiteral("MM-dd-yyyy"));
    if (options.Option4[1])
        return state.RouteSetDate;
    return options.Label10;
}

QString routeSetDateText(const OptionSet& options, const QDateTime& now)
{
    if (options.Option4[0] || options.Option4[1])
        return now.date().toString(QStringLiteral("MM-dd-yyyy"));
    return options.Label10;
}

QString fareOverflowMessage(const FareOverflow& o)
{
    return QStringLiteral("深夜料金（2倍）の運賃 %1 円は表示できる範囲（-32768～32767）を超えています。\r\n"
                          "整理券番号 %2 のコマの運賃データを確認して下さい。")
        .arg(static_cast<qint64>(o.fare) * 2)
        .arg(o.cell);
}

namespace {
// A cell index from a list selection; -1 (nothing selected) lands on the
// hidden spare cell 0, as the panel's cell array starts there.
std::optional<int> cellFromIndex(qint16 index)
{
    const int cell = index + 1;
    if (cell < 0 || cell > kFareCellCount)
        return std::nullopt;
    return cell;
}
} // namespace

DisplayPlan planDispData(int n, const FareTable& table, const ConsoleState& state, const OptionSet& options,
                         bool lateNight, const QDateTime& now)
{
    DisplayPlan plan;
    const FareRow& row = table.row(n);
    plan.row = static_cast<qint16>(n);

    // Cells before the section get no fare write: section 5 starts at cell 5.
    for (int i = std::max<int>(state.SectionNo, 1); i <= kFareCellCount; ++i) {
        int v = row.Fares[i];
        // -1 passes through undoubled. The doubling is done in int, so 20000 becomes 40000 and the
        // range test can catch it before the cast to 16 bits.
        if (lateNight && v != -1) {
            v *= 2;
            if (v < std::numeric_limits<qint16>::min() || v > std::numeric_limits<qint16>::max()) {
                if (!plan.overflow)
                    plan.overflow = FareOverflow{i, row.Fares[i]};
                // A single space is blank under every zero rule (an empty
                // text would show 0 under some).
                plan.writes.push_back({i, QVariant(QStringLiteral(" "))});
                continue;
            }
        }
        plan.writes.push_back({i, QVariant::fromValue<qint16>(static_cast<qint16>(v))});
    }

    // These writes follow the fares so that they win in a shared cell; they may also land on cells
    // before the section.
    if (options.Check3[0]) {
        if (auto cell = cellFromIndex(options.Combo4[0]))
            plan.writes.push_back({*cell, QVariant::fromValue<qint16>(static_cast<qint16>(options.Check3[4] ? n - 1 : n))});
    }
    if (options.Check3[1]) {
        if (auto cell = cellFromIndex(options.Combo4[1]))
            plan.writes.push_back({*cell, QVariant::fromValue<qint16>(row.TicketNo)});
    }
    if (options.Check3[2]) {
        if (auto cell = cellFromIndex(options.Combo4[2]))
            plan.writes.push_back({*cell, QVariant(state.RouteText)});
    }
    if (options.Check3[3]) {
        const int column = options.Combo4[4] + 1;
        auto cell = cellFromIndex(options.Combo4[3]);
        // The table value is used directly, so it stays undoubled under the late-night fare.
        if (cell && column >= 1 && column <= kDataColumnCount)
            plan.writes.push_back({*cell, QVariant::fromValue<qint16>(row.Fares[column])});
    }

    plan.dateText = ticketDateText(state, options, now);
    plan.timeText = now.time().toString(QStringLiteral("HH:mm:ss"));
    plan.routeNumber = static_cast<qint32>(leadingNumber(state.RouteText));
    plan.ticketNo = row.TicketNo;
    plan.stopName = row.StopName;
    return plan;
}

} // namespace velodna
