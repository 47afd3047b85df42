#pragma once
// Small fare-file byte fixtures shared by the fare tests.
#include "common/TestFiles.h"
#include "reslib/Cp932.h"

#include <QByteArray>
#include <QString>

namespace fixtures {

inline QByteArray le16(int v)
{
    const auto u = static_cast<quint16>(v);
    QByteArray b;
    b.append(static_cast<char>(u & 0xFF));
    b.append(static_cast<char>(u >> 8));
    return b;
}

inline QString stopName(int k)
{
    return QStringLiteral("停留所%1").arg(k);
}

// Record k: name "停留所k", ticket k, Fares[i] = 100 * k + i.
inline QByteArray record(int k, const QString& name)
{
    const QByteArray n = velodna::toCp932(name);
    QByteArray b = le16(int(n.size())) + n + le16(k);
    for (int i = 1; i <= 150; ++i)
        b += le16(100 * k + i);
    return b;
}

inline QByteArray record(int k)
{
    return record(k, stopName(k));
}

// A file announcing `count` records and holding the first `present` of them.
inline QByteArray fareFile(int count, int present)
{
    QByteArray b = le16(count);
    for (int k = 1; k <= present; ++k)
        b += record(k);
    return b;
}

inline QByteArray fareFile(int count)
{
    return fareFile(count, count);
}

using velodna::testing::writeFile;

} // namespace fixtures
