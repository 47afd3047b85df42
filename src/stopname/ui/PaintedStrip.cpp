/*
 * Turns strip moves into pixel scrolls or full repaints.
 */
#include "stopname/ui/PaintedStrip.h"

#include <QWidget>

namespace velodna {

void PaintedStrip::moved(int dy)
{
    QWidget* viewport = source_.viewport;
    const QRect area = source_.area();
    // A step of the area's full height leaves no pixels to reuse.
    if (dy < 0 && -dy < area.height() && viewport->isVisible())
        viewport->scroll(0, dy, area);
    else
        viewport->update();
}

} // namespace velodna
