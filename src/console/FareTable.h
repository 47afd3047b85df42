#pragma once
// The in-memory copy of one route's fare data: one row per stop, in route
// order. The table is always 301 rows; rows past the loaded record count stay
// empty.
#include "common/PanelCells.h"

#include <QString>
#include <QVariant>
#include <QtGlobal>
#include <array>
#include <span>

namespace velodna {

struct FareRow {
    QString StopName;
    qint16 TicketNo = 0;
    // Fares[1..150]; [0] is never used so data column N is Fares[N].
    std::array<qint16, kDataColumnCount + 1> Fares{};
};

class FareTable {
  public:
    static constexpr int kRowCount = 301;
    // Cell columns as SetFareData numbers them: 1 name, 2 ticket, 3..152 fares.
    static constexpr int kCellColumns = kDataColumnCount + 2;

    void ClearFareData();
    // row 1..301; column 1 = StopName (text), 2 = TicketNo, 3..152 =
    // Fares[column - 2]. Numbers are rounded half to even and must fit in 16
    // bits. Returns false, changing nothing, when the row or column is out of
    // range or the value is not a number that fits.
    bool SetFareData(int row, int column, const QVariant& value);
    // A whole row at once, as the loader fills it: the same result as
    // SetFareData on columns 1..152, without a QVariant per cell.
    bool SetFareRow(int row, const QString& stopName, qint16 ticketNo,
                    std::span<const qint16, kDataColumnCount> fares);
    // r in 1..301; any other r gives a shared empty row.
    const FareRow& row(int r) const;

  private:
    std::array<FareRow, kRowCount + 1> rows_{}; // [0] unused
};

} // namespace velodna
