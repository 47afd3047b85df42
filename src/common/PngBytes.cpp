/*
 * Encodes into a local byte array, so a failed save hands out no partial bytes.
 */
#include "common/PngBytes.h"

#include <QBuffer>

namespace velodna {

std::optional<QByteArray> encodePng(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (image.isNull() || !image.save(&buffer, "PNG"))
        return std::nullopt;
    return bytes;
}

} // namespace velodna
