/*
 * Turns NUL-separated pairs of description and pattern into Qt name filters. Both public forms
 * split at NUL, cut the list at the first empty part and join each description with its patterns.
 * For example, "BMP\0*.Bmp\0\0" gives the single filter "BMP (*.Bmp *.bmp *.BMP)".
 */
#include "reslib/FileFilter.h"

#include "reslib/Cp932.h"

namespace velodna {

namespace {

QStringList partsUntilTerminator(const QStringList& split)
{
    QStringList parts;
    for (const QString& part : split) {
        if (part.isEmpty())
            break;
        parts << part;
    }
    return parts;
}

QString patternList(const QString& pattern)
{
    QStringList out;
    const auto add = [&out](const QString& p) {
        // An all-lower-case pattern equals its own lower-case form, so "*.gif" gives two entries,
        // not three.
        if (!p.isEmpty() && !out.contains(p))
            out << p;
    };
    for (const QString& raw : pattern.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString p = raw.trimmed();
        add(p);
        add(p.toLower());
        add(p.toUpper());
    }
    return out.join(QLatin1Char(' '));
}

QStringList toNameFilters(const QStringList& parts)
{
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString patterns = patternList(parts.at(i + 1));
        // A pattern such as ";" leaves nothing to match, so its pair is dropped.
        if (patterns.isEmpty())
            continue;
        // Qt reads the patterns from the last parenthesis group, so a
        // description that already names its pattern keeps that text.
        filters << parts.at(i).trimmed() + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    return filters;
}

} // namespace

QStringList Qv3NameFilters(const QString& filter)
{
    return toNameFilters(partsUntilTerminator(filter.split(QChar(0))));
}

QStringList Qv3NameFilters(const QByteArray& filterCp932)
{
    QStringList decoded;
    for (const QByteArray& part : filterCp932.split('\0'))
        decoded << fromCp932(part);
    return toNameFilters(partsUntilTerminator(decoded));
}

} // namespace velodna
