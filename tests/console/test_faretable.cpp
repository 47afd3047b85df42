/*
 * Tests the in-memory fare table: 301 rows counted from 1, with the name in column 1, the ticket
 * number in column 2 and the fares in columns 3 to 152. Values go in cell by cell or as a whole
 * row, and both ways must give the same result. A bad address or value is refused with false, and
 * reading a row outside the table gives an empty one.
 */
#include "console/FareTable.h"

#include <gtest/gtest.h>

using namespace velodna;

TEST(FareTable, StartsEmptyAndClearEmptiesEveryRow)
{
    FareTable t;
    // The first, a middle and the last row.
    for (int r : {1, 150, 301}) {
        EXPECT_TRUE(t.row(r).StopName.isEmpty());
        EXPECT_EQ(t.row(r).TicketNo, 0);
    }
    ASSERT_TRUE(t.SetFareData(301, 1, QStringLiteral("終点")));
    ASSERT_TRUE(t.SetFareData(301, 2, 28));
    // Column c is stored as Fares[c - 2], so the last column, 152, is Fares[150].
    ASSERT_TRUE(t.SetFareData(301, 152, -1));
    ASSERT_TRUE(t.SetFareData(1, 3, 180));
    EXPECT_EQ(t.row(301).Fares[150], -1);
    EXPECT_EQ(t.row(1).Fares[1], 180);
    t.ClearFareData();
    EXPECT_TRUE(t.row(301).StopName.isEmpty());
    EXPECT_EQ(t.row(301).TicketNo, 0);
    EXPECT_EQ(t.row(301).Fares[150], 0);
    EXPECT_EQ(t.row(1).Fares[1], 0);
}

TEST(FareTable, SetFareDataRangesAndConversions)
{
    struct Case {
        int row, column;
        QVariant value;
        bool ok;
        int expected; // for numeric columns when ok
    };
    // The pair 2.5 and 3.5 tells rounding to even (2 and 4) from rounding up (3 and 4) and from
    // cutting off (2 and 3). 32767.6 is refused because it rounds to 32768, one above the range.
    const Case cases[] = {
        {0, 3, 1, false, 0},
        {302, 3, 1, false, 0},
        {1, 0, 1, false, 0},
        {1, 153, 1, false, 0},
        {1, 3, 32767, true, 32767},
        {1, 3, -32768, true, -32768},
        {1, 3, 32768, false, 0},
        {1, 2, -32769, false, 0},
        {1, 3, QStringLiteral("120"), true, 120},
        {1, 3, QStringLiteral("abc"), false, 0},
        {1, 3, 2.5, true, 2}, // half to even, as the 16-bit conversion rounds
        {1, 3, 3.5, true, 4},
        {1, 3, 32767.6, false, 0},
        {1, 152, -1, true, -1},
    };
    for (const Case& c : cases) {
        FareTable t;
        SCOPED_TRACE(::testing::Message() << "row " << c.row << " column " << c.column << " value "
                                          << c.value.toString().toStdString());
        EXPECT_EQ(t.SetFareData(c.row, c.column, c.value), c.ok);
        const FareRow& r = t.row(c.row);
        const int got = c.column == 2
                            ? r.TicketNo
                            : (c.column >= 3 && c.column <= 152 ? r.Fares[size_t(c.column - 2)] : 0);
        // A refused write must leave the cell at 0; for a bad row this reads the empty row
        // returned for addresses outside the table.
        EXPECT_EQ(got, c.ok ? c.expected : 0);
    }
}

TEST(FareTable, OutOfRangeRowReadsEmpty)
{
    FareTable t;
    // Row 1 is filled so that a lookup which moved 0 or -5 up to the first row would return a
    // name.
    ASSERT_TRUE(t.SetFareData(1, 1, QStringLiteral("駅前")));
    EXPECT_TRUE(t.row(0).StopName.isEmpty());
    EXPECT_TRUE(t.row(302).StopName.isEmpty());
    EXPECT_TRUE(t.row(-5).StopName.isEmpty());
}

TEST(FareTable, SetFareRowMatchesCellByCell)
{
    std::array<qint16, 150> fares{};
    for (size_t i = 0; i < fares.size(); ++i)
        fares[i] = static_cast<qint16>(i % 2 ? -1 : 170 + int(i));
    FareTable byRow, byCell;
    ASSERT_TRUE(byRow.SetFareRow(301, QStringLiteral("北山台"), 28, fares));
    ASSERT_TRUE(byCell.SetFareData(301, 1, QStringLiteral("北山台")));
    ASSERT_TRUE(byCell.SetFareData(301, 2, 28));
    // The array counts from 0 and fares start at column 3, so column c takes fares[c - 3].
    for (int c = 3; c <= 152; ++c)
        ASSERT_TRUE(byCell.SetFareData(301, c, int(fares[size_t(c - 3)])));
    EXPECT_EQ(byRow.row(301).StopName, byCell.row(301).StopName);
    EXPECT_EQ(byRow.row(301).TicketNo, byCell.row(301).TicketNo);
    EXPECT_EQ(byRow.row(301).Fares, byCell.row(301).Fares);
    // Slot 0 belongs to no column and stays 0; the first fare, 170, must land in Fares[1].
    EXPECT_EQ(byRow.row(301).Fares[0], 0);
    EXPECT_FALSE(byRow.SetFareRow(302, QString(), 0, fares));
    EXPECT_FALSE(byRow.SetFareRow(0, QString(), 0, fares));
}
