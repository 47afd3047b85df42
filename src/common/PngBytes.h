#pragma once
// Pictures are encoded in memory and written with writeFileAtomically, so a
// PNG on disk is either whole or not there.
#include <QByteArray>
#include <QImage>
#include <optional>

namespace velodna {

// The image as the bytes of a PNG file, or nothing when it cannot be encoded.
std::optional<QByteArray> encodePng(const QImage& image);

} // namespace velodna
