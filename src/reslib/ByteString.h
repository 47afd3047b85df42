#pragma once
// Byte-wise string helpers of the companion library, counted in CP932 bytes.
#include <QString>
#include <QtGlobal>

namespace velodna {
// Length of text in CP932 bytes.
qint32 LenB_ASCII(const QString& text);
// count bytes of text's CP932 form starting at the 1-based byte position
// start, decoded back to text; empty when the range starts past the end or
// start/count are not positive. A double-byte character cut by the range
// decodes to U+FFFD.
QString MidB_ASCII(const QString& text, qint32 start, qint32 count);
} // namespace velodna
