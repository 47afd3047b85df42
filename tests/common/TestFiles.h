#pragma once
// Files and pictures the tests make for themselves.
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QSize>
#include <QString>

namespace velodna::testing {

// True only when the whole of bytes reached the file.
inline bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// A picture of one colour.
inline QImage solid(QSize size, QRgb rgb = qRgb(0x20, 0x80, 0xC0))
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(rgb);
    return img;
}

} // namespace velodna::testing
