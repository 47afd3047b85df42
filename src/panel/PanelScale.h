#pragma once
// How the panel fills a screen in full-screen mode: magnified by a whole
// number only, so every pixel of a segment or a dot becomes a square block
// of the same size, and centred on a black surround.
#include <QRect>
#include <QSize>
#include <optional>

namespace velodna {

// The largest whole factor at which panel fits inside screen, both in device
// pixels; none when the screen cannot show the panel even at 1x (a screen
// with no area included), so the panel is never cut.
std::optional<int> fullScreenScale(QSize screen, QSize panel);

// Where the magnified panel sits on the screen: centred, in the screen's own
// coordinates (top-left 0,0). An odd margin leaves the extra pixel right and
// below.
QRect fullScreenPanelRect(QSize screen, QSize panel, int scale);

} // namespace velodna
