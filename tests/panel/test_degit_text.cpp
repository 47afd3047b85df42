// Text rules of the digit cell, checked as what each position shows lit.
#include <gtest/gtest.h>

#include "panel/DegitText.h"

using namespace velodna;

namespace {

// Wraps the number as a qint16, so the variant's type is QMetaType::Short rather than the Int a
// plain literal would give. ValueKeepsWhatWasSet depends on that type.
QVariant i16(qint16 v)
{
    return QVariant::fromValue<qint16>(v);
}

// '_' marks a position that shows only its unlit 8.
QString lit(const QVariant& value, DegitTextSettings s)
{
    // A real underscore in the shown text would look the same as a dark position after this
    // replacement, so no case uses one in its value.
    return litPositions(shownText(value, s), s.keta).replace(QLatin1Char(' '), QLatin1Char('_'));
}

struct Case {
    const char* name;
    QVariant value;
    DegitTextSettings settings;
    // One character per position, so its length equals keta; it is empty when keta is zero or
    // less.
    const char* expected;
};

void runCases(const std::vector<Case>& cases)
{
    // EXPECT rather than ASSERT, so one failing row does not hide the rows after it; the name says
    // which row failed.
    for (const Case& c : cases)
        EXPECT_EQ(lit(c.value, c.settings), QString::fromUtf8(c.expected)) << c.name;
}

} // namespace

// The number is filled, then shifted, then cut to its right end. With fill 2 and shift 1, 7
// becomes "07", then "07" and a blank, which sits right-aligned in four positions as _07_. 12345
// is too long and loses its leading 1.
TEST(DegitText, WorkedExamples)
{
    // keta, zeroMode, fillZero, shift
    runCases({
        {"150", i16(150), {4, 0, 0, 0}, "_150"},
        {"150 fill 4", i16(150), {4, 0, 4, 0}, "0150"},
        {"150 shift 1", i16(150), {4, 0, 0, 1}, "150_"},
        {"7 fill 2 shift 1", i16(7), {4, 0, 2, 1}, "_07_"},
        {"12345", 12345, {4, 0, 0, 0}, "2345"},
        {"0", i16(0), {4, 0, 0, 0}, "____"},
        {"0 zero mode 1", i16(0), {4, 1, 0, 0}, "___0"},
        {"-1 zero mode 2", i16(-1), {4, 2, 0, 0}, "___0"},
        {"-1", i16(-1), {4, 0, 0, 0}, "__-1"},
        {"empty text", QString(), {4, 0, 0, 0}, "____"},
    });
}

// The row index is the zero mode. Mode 1 shows zero and empty as 0, mode 2 shows minus one as 0
// but blanks zero, and mode 3 turns all three into 0. Other values pass through unchanged.
TEST(DegitText, ZeroRuleTable)
{
    // Each row of the table: zero, minus one, empty, anything else (25).
    const char* const rows[4][4] = {
        {"____", "__-1", "____", "__25"},
        {"___0", "__-1", "___0", "__25"},
        {"____", "___0", "____", "__25"},
        {"___0", "___0", "___0", "__25"},
    };
    // Must stay in the column order of the rows above, since both are indexed by col.
    const QVariant inputs[4] = {i16(0), i16(-1), QString(), i16(25)};
    for (qint16 mode = 0; mode < 4; ++mode)
        for (int col = 0; col < 4; ++col)
            EXPECT_EQ(lit(inputs[col], {4, mode, 0, 0}), QString::fromLatin1(rows[mode][col]))
                << "zero mode " << mode << " column " << col;
}

TEST(DegitText, EdgeCases)
{
    // Some results need working out. With fill 4 and shift 2, 5 becomes 0005 and two blanks, whose
    // last four positions are 05__. Filling 2.5 gives 003, so a half rounds away from zero.
    // Filling 1e30 writes the double out in full, ending in 8656, while unfilled it stays in
    // exponent form and ends in E+30. A very wide fill pushes the minus sign out on the left.
    runCases({
        // The zero rule runs before the fill.
        {"0 fill 3 mode 1", i16(0), {4, 1, 3, 0}, "_000"},
        {"0 fill 3 mode 0", i16(0), {4, 0, 3, 0}, "____"},
        {"fill pads negatives after the sign", i16(-5), {4, 0, 3, 0}, "-005"},
        {"fill never shortens", 1234, {4, 0, 3, 0}, "1234"},
        {"fill and shift push out the left", i16(5), {4, 0, 4, 2}, "05__"},
        {"shift beyond the cell leaves it blank", i16(5), {4, 0, 0, 9}, "____"},
        {"zero as double and as int", 0.0, {4, 1, 0, 0}, "___0"},
        {"minus one as double", -1.0, {4, 3, 0, 0}, "___0"},
        // Texts are never zero or minus one, and a non-number is never filled.
        {"single space under mode 3", QString(" "), {4, 3, 3, 0}, "____"},
        {"text 00 keeps its digits", QString("00"), {4, 0, 0, 0}, "__00"},
        {"text -1 under mode 2", QString("-1"), {4, 2, 0, 0}, "__-1"},
        {"text that reads as a number is filled", QString("7"), {4, 0, 3, 0}, "_007"},
        {"letters are not filled", QString("AB"), {4, 0, 4, 0}, "__AB"},
        {"lamp test text", QString("8888"), {4, 0, 0, 0}, "8888"},
        {"zero mode out of range applies no rule", i16(0), {4, 7, 0, 0}, "___0"},
        {"negative zero mode applies no rule", QString(), {4, -3, 0, 0}, "____"},
        {"negative fill pads nothing", i16(5), {4, 0, -2, 0}, "___5"},
        {"negative shift appends nothing", i16(5), {4, 0, 0, -2}, "___5"},
        {"fill far wider than the cell", i16(-5), {4, 0, 32767, 0}, "0005"},
        {"fill rounds a fraction", 2.5, {4, 0, 3, 0}, "_003"},
        {"fraction unfilled", 1.5, {4, 0, 0, 0}, "_1.5"},
        {"huge double", 1e30, {4, 0, 0, 0}, "E+30"},
        {"huge double filled", 1e30, {4, 0, 2, 0}, "8656"},
        {"long text keeps its right end", QString(500, QLatin1Char('x')) + "12", {4, 0, 0, 0}, "xx12"},
        {"no positions", i16(150), {0, 0, 0, 0}, ""},
        {"negative positions", i16(150), {-3, 0, 0, 0}, ""},
        {"fifteen positions", qint64(123456789012345), {15, 0, 0, 0}, "123456789012345"},
        {"most negative 64-bit", std::numeric_limits<qint64>::min(), {4, 0, 3, 0}, "5808"},
    });
}

TEST(DegitText, ValueKeepsWhatWasSet)
{
    // The rules work on a copy: a zero still reads back as the number zero.
    const QVariant v = i16(0);
    (void)shownText(v, {4, 0, 0, 0});
    EXPECT_EQ(v.typeId(), QMetaType::Short);
    // Mode 0 replaces zero by an empty text in the returned variant only; the lines around this
    // one show that v keeps its type and number.
    EXPECT_EQ(applyZeroRule(v, 0), QVariant(QString()));
    EXPECT_EQ(v.toInt(), 0);
}

TEST(DegitText, NumberRecognition)
{
    // Spaces around a number are accepted, but a lone space, an inner space or an invalid variant
    // is not a number.
    EXPECT_TRUE(numericValue(QString(" 12 ")).has_value());
    EXPECT_FALSE(numericValue(QString(" ")).has_value());
    EXPECT_FALSE(numericValue(QString("1 2")).has_value());
    EXPECT_FALSE(numericValue(QVariant()).has_value());
    EXPECT_EQ(valueText(std::numeric_limits<double>::infinity()), QString("INF"));
    // NaN equals neither zero nor minus one, so even mode 3 leaves it as text.
    EXPECT_EQ(lit(std::nan(""), {4, 3, 3, 0}), QString("_NAN"));
}
