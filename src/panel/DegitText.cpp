/*
 * Turns the value of a digit cell into the characters it shows. shownText drives the steps on one
 * QVariant, which stays a number until applyFillZero or valueText makes text of it, because the
 * zero rule acts on true numbers only. The functions keep no state, so a result depends on the
 * arguments alone. litPositions is a separate step that spreads an already finished text over all
 * positions of the cell.
 */
#include "panel/DegitText.h"

#include <QLocale>
#include <cmath>

namespace velodna {

namespace {

bool isIntegerKind(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Char:
        return true;
    default:
        return false;
    }
}

bool isTextKind(const QVariant& v)
{
    return v.typeId() == QMetaType::QString;
}

// The sign comes on top of width: -5 at width 3 gives "-005". Digits already longer than width are
// left whole.
QString zeroPadded(bool negative, QString digits, int width)
{
    if (digits.size() < width)
        digits.prepend(QString(width - digits.size(), QLatin1Char('0')));
    return negative ? QLatin1Char('-') + digits : digits;
}

QString zeroPadded(qint64 n, int width)
{
    // The magnitude of the most negative value still prints correctly as unsigned.
    const quint64 mag = n < 0 ? 0 - static_cast<quint64>(n) : static_cast<quint64>(n);
    return zeroPadded(n < 0, QString::number(mag), width);
}

} // namespace

bool isNumberValue(const QVariant& v)
{
    return isIntegerKind(v) || v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float;
}

std::optional<double> numericValue(const QVariant& v)
{
    if (isNumberValue(v))
        return v.toDouble();
    if (isTextKind(v)) {
        const QString t = v.toString().trimmed();
        if (t.isEmpty())
            return std::nullopt;
        bool ok = false;
        const double d = QLocale::c().toDouble(t, &ok);
        if (ok)
            return d;
    }
    return std::nullopt;
}

// Mode 0 blanks zero and keeps -1, mode 1 shows zero and keeps -1, mode 2 blanks zero and turns -1
// into 0, and mode 3 shows 0 for both.
QVariant applyZeroRule(const QVariant& v, int zeroMode)
{
    if (zeroMode < 0 || zeroMode > 3)
        return v;
    const bool number = isNumberValue(v);
    const double d = number ? v.toDouble() : 0.0;
    const bool zero = number && d == 0.0;
    const bool minusOne = number && d == -1.0;
    const bool empty = !v.isValid() || (isTextKind(v) && v.toString().isEmpty());

    const QVariant blank = QString();
    const QVariant digitZero = QVariant::fromValue<qint16>(0);
    // Rows of the zero-rule table: what zero/empty become, and what -1 becomes.
    const bool zeroShowsZero = zeroMode == 1 || zeroMode == 3;
    const bool minusShowsZero = zeroMode == 2 || zeroMode == 3;
    if (zero || empty)
        return zeroShowsZero ? digitZero : blank;
    if (minusOne && minusShowsZero)
        return digitZero;
    return v;
}

QVariant applyFillZero(const QVariant& v, int fillZero)
{
    if (fillZero <= 0)
        return v;
    const std::optional<double> n = numericValue(v);
    if (!n || !std::isfinite(*n))
        return v;
    // The wide unsigned kinds leave early, because toLongLong would turn a value above the signed
    // 64-bit maximum into a negative one.
    if (v.typeId() == QMetaType::ULongLong || v.typeId() == QMetaType::ULong)
        return zeroPadded(false, QString::number(v.toULongLong()), fillZero);
    if (isIntegerKind(v))
        return zeroPadded(v.toLongLong(), fillZero);
    // Rounded half away from zero, as a number format with no decimals does.
    if (std::fabs(*n) < 9.0e18)
        return zeroPadded(std::llround(*n), fillZero);
    return zeroPadded(*n < 0, QString::number(std::fabs(*n), 'f', 0), fillZero); // at most ~309 digits
}

QString valueText(const QVariant& v)
{
    if (isIntegerKind(v))
        return v.typeId() == QMetaType::ULongLong || v.typeId() == QMetaType::ULong
                   ? QString::number(v.toULongLong())
                   : QString::number(v.toLongLong());
    if (isNumberValue(v)) {
        const double d = v.toDouble();
        // Whole values below 1e15 take the integer path and print without an exponent. The rest go
        // through 'G' with 15 digits, so 12.5 stays "12.5" and 1e15 becomes "1E+15".
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 1e15)
            return QString::number(static_cast<qint64>(d));
        return QString::number(d, 'G', 15);
    }
    if (isTextKind(v))
        return v.toString();
    return v.canConvert<QString>() ? v.toString() : QString();
}

QString shownText(const QVariant& value, const DegitTextSettings& s)
{
    if (s.keta <= 0)
        return QString();
    // The zero rule must see the value before the fill makes text of it. In mode 0 a 0 becomes the
    // empty text here, which applyFillZero leaves alone; filled first to "000" it would no longer
    // count as zero.
    QVariant work = applyZeroRule(value, s.zeroMode);
    // Padding wider than the cell only adds zeros the cut removes again.
    if (s.fillZero != 0)
        work = applyFillZero(work, qMin(s.fillZero, s.keta));
    QString text = valueText(work);
    // More spaces than positions would all be cut away again.
    if (s.shift > 0)
        text.append(QString(qMin<int>(s.shift, s.keta), QLatin1Char(' ')));
    // The right end survives the cut: with keta 4, 12345 shows "2345", and 120 with a shift of 2
    // shows "20  ".
    text = text.right(s.keta);
    // A cut through a surrogate pair leaves half a character; show it dark.
    if (!text.isEmpty() && text.front().isLowSurrogate())
        text[0] = QLatin1Char(' ');
    return text;
}

QString litPositions(const QString& shown, int keta)
{
    if (keta <= 0)
        return QString();
    // "12" in 4 positions gives two spaces and then "12".
    const QString cut = shown.right(keta);
    return QString(keta - cut.size(), QLatin1Char(' ')) + cut;
}

} // namespace velodna
