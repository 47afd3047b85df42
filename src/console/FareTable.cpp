/*
 * Writes into and reads from a fixed set of rows that are addressed from 1. Single-cell writes
 * pass through a conversion to 16 bits and store nothing when it refuses the value, while
 * whole-row writes take numbers that are already 16-bit and skip that step. Both check their
 * indexes before touching a row, so a false return means the table is unchanged.
 */
#include "console/FareTable.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velodna {

namespace {

bool fitInt16(qlonglong n, qint16& out)
{
    if (n < std::numeric_limits<qint16>::min() || n > std::numeric_limits<qint16>::max())
        return false;
    out = static_cast<qint16>(n);
    return true;
}

bool roundToInt16(double d, qint16& out)
{
    // NaN compares false with both limits, so the range test below would let it through to the
    // cast.
    if (!std::isfinite(d))
        return false;
    // Rounding comes before the range test: 32767.4 becomes 32767 and fits, 32767.5 becomes 32768
    // and is refused.
    d = std::nearbyint(d);
    if (d < std::numeric_limits<qint16>::min() || d > std::numeric_limits<qint16>::max())
        return false;
    out = static_cast<qint16>(d);
    return true;
}

// A number as the table takes it: integers as they are, fractions rounded
// half to even, anything that does not land in 16 bits refused.
bool toInt16(const QVariant& value, qint16& out)
{
    bool ok = false;
    switch (value.typeId()) {
    // The loader sets 45,000 cells per route: plain integers skip the
    // generic conversion.
    case QMetaType::Int:
        return fitInt16(*static_cast<const int*>(value.constData()), out);
    case QMetaType::Short:
        return fitInt16(*static_cast<const short*>(value.constData()), out);
    case QMetaType::LongLong:
        return fitInt16(*static_cast<const qlonglong*>(value.constData()), out);
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble(&ok);
        return ok && roundToInt16(d, out);
    }
    case QMetaType::Bool:
        // 16-bit truth as the rest of the program uses it.
        out = value.toBool() ? -1 : 0;
        return true;
    default: {
        // Text such as "12" converts here; "2.5" fails as an integer and goes on to the double
        // path, which gives 2.
        const qlonglong n = value.toLongLong(&ok);
        if (ok)
            return fitInt16(n, out);
        const double d = value.toString().trimmed().toDouble(&ok);
        return ok && roundToInt16(d, out);
    }
    }
}

} // namespace

void FareTable::ClearFareData()
{
    for (FareRow& r : rows_)
        r = FareRow{};
}

bool FareTable::SetFareData(int row, int column, const QVariant& value)
{
    if (row < 1 || row > kRowCount || column < 1 || column > kCellColumns)
        return false;
    FareRow& r = rows_[static_cast<size_t>(row)];
    if (column == 1) {
        r.StopName = value.toString();
        return true;
    }
    qint16 v = 0;
    if (!toInt16(value, v))
        return false;
    // Column 3 lands in Fares[1] and column 152 in Fares[150].
    if (column == 2)
        r.TicketNo = v;
    else
        r.Fares[static_cast<size_t>(column - 2)] = v;
    return true;
}

bool FareTable::SetFareRow(int row, const QString& stopName, qint16 ticketNo,
                           std::span<const qint16, kDataColumnCount> fares)
{
    if (row < 1 || row > kRowCount)
        return false;
    FareRow& r = rows_[static_cast<size_t>(row)];
    r.StopName = stopName;
    r.TicketNo = ticketNo;
    // The source counts from 0 and Fares from 1, hence the shift by one.
    std::copy(fares.begin(), fares.end(), r.Fares.begin() + 1);
    return true;
}

const FareRow& FareTable::row(int r) const
{
    // Static, so the returned reference stays valid after the call.
    static const FareRow kEmpty;
    if (r < 1 || r > kRowCount)
        return kEmpty;
    return rows_[static_cast<size_t>(r)];
}

} // namespace velodna
