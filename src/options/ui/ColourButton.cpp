#include "options/ui/ColourButton.h"

#include <QPainter>

namespace velodna {

ColourButton::ColourButton(QWidget* parent) : QPushButton(parent)
{
    setColour(0);
}

void ColourButton::setColour(quint32 bgr)
{
    // The top byte has no meaning in a colour value; dropping it keeps equal
    // colours equal wherever they are compared or saved.
    bgr &= 0x00FFFFFFu;
    const bool changed = bgr != colour_;
    colour_ = bgr;
    // Assistive technology and tests read the colour here, as the face is
    // only a picture.
    setAccessibleDescription(colourFromBgr(bgr).name(QColor::HexRgb).toUpper());
    update();
    if (changed)
        emit colourChanged(bgr);
}

void ColourButton::paintEvent(QPaintEvent* e)
{
    QPushButton::paintEvent(e);
    QPainter p(this);
    const QRect face = rect().adjusted(4, 4, -4, -4);
    p.fillRect(face, colourFromBgr(colour_));
    p.setPen(palette().color(QPalette::Mid));
    p.drawRect(face.adjusted(0, 0, -1, -1));
}

} // namespace velodna
