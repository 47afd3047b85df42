#pragma once
// Colours as the program stores them: 32-bit 0x00BBGGRR, red in the low byte.
#include <QColor>
#include <QtGlobal>

namespace velodna {

using Colour = quint32;

constexpr QRgb rgbFromBgr(Colour bgr)
{
    return 0xFF000000u | ((bgr & 0xFFu) << 16) | (bgr & 0xFF00u) | ((bgr >> 16) & 0xFFu);
}
inline QColor colourFromBgr(Colour bgr) { return QColor::fromRgb(rgbFromBgr(bgr)); }
inline Colour bgrFromColour(const QColor& c)
{
    return Colour(c.red()) | (Colour(c.green()) << 8) | (Colour(c.blue()) << 16);
}

} // namespace velodna
