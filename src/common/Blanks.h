#pragma once
#include <QStringView>

namespace velodna {
// Spaces and tabs, the blanks our text files allow around their fields.
inline bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

// The text without the blanks at either end.
inline QStringView trimBlanks(QStringView s)
{
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && isBlank(s[b]))
        ++b;
    while (e > b && isBlank(s[e - 1]))
        --e;
    return s.mid(b, e - b);
}
} // namespace velodna
