/*
 * Finds the whole-number magnification by integer division and halves what is left over as
 * margins.
 */
#include "panel/PanelScale.h"

#include <algorithm>

namespace velodna {

std::optional<int> fullScreenScale(QSize screen, QSize panel)
{
    if (panel.width() <= 0 || panel.height() <= 0 || screen.width() < panel.width() ||
        screen.height() < panel.height())
        return std::nullopt;
    // A 1920x1080 screen and a 600x250 panel give min(3, 4) = 3.
    return std::min(screen.width() / panel.width(), screen.height() / panel.height());
}

QRect fullScreenPanelRect(QSize screen, QSize panel, int scale)
{
    const QSize scaled = panel * scale;
    return QRect(QPoint((screen.width() - scaled.width()) / 2, (screen.height() - scaled.height()) / 2), scaled);
}

} // namespace velodna
