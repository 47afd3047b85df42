/*
 * Converts text to CP932 before measuring or cutting it, so "A駅" is three bytes long and byte 2
 * starts the kanji.
 */
#include "reslib/ByteString.h"

#include "reslib/Cp932.h"

namespace velodna {

qint32 LenB_ASCII(const QString& text) { return static_cast<qint32>(toCp932(text).size()); }

QString MidB_ASCII(const QString& text, qint32 start, qint32 count)
{
    if (start < 1 || count < 1)
        return {};
    const QByteArray bytes = toCp932(text);
    if (start > bytes.size())
        return {};
    return fromCp932(bytes.mid(start - 1, count));
}

} // namespace velodna
