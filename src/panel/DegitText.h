#pragma once
// Text rules of a digit cell: what a value turns into before it is drawn.
// The order is fixed: zero rule, then zero fill, then shift, then the cut to
// the cell's positions. Nothing here touches a widget or a surface.
#include <QString>
#include <QVariant>
#include <optional>

namespace velodna {

struct DegitTextSettings {
    qint16 keta = 4;
    qint16 zeroMode = 0;
    qint16 fillZero = 0;
    qint16 shift = 0;
};

// True for the numeric kinds a cell's Value may hold (integers of any width,
// floating point). Texts, booleans and invalid variants are not numbers.
bool isNumberValue(const QVariant& v);

// The number a value stands for: a number, or a text that reads as one
// (surrounding blanks allowed, C locale). Empty for anything else.
std::optional<double> numericValue(const QVariant& v);

// Working copy after the zero rule of zeroMode. Only true numbers count as
// zero or minus one; a text such as "00" stays as typed (a route number keeps
// its digits). An invalid variant counts as the empty text. zeroMode outside
// 0..3 applies no rule.
QVariant applyZeroRule(const QVariant& v, int zeroMode);

// The value padded with leading zeros to at least fillZero digits, as text,
// when it is a finite number or reads as one; otherwise unchanged. fillZero
// of 0 or less pads nothing.
QVariant applyFillZero(const QVariant& v, int fillZero);

// The text form a cell shows for a value: whole numbers as plain decimal
// digits with a leading minus sign; other numbers in general notation.
QString valueText(const QVariant& v);

// The full pipeline; the result has at most keta characters (none when keta
// is 0 or less).
QString shownText(const QVariant& value, const DegitTextSettings& s);

// What each of the keta positions shows lit, left to right: the shown text
// right-aligned, a space where only the unlit 8 shows.
QString litPositions(const QString& shown, int keta);

} // namespace velodna
