#pragma once
// The built-in panel picture as drawn when the program was built (panelart),
// 691 x 317 RGB32 pixels row by row; kStoredPanelPictureCount is 0 when the
// build could not draw it in its own faces.
#include <QtGlobal>

namespace velodna {

extern const quint32 kStoredPanelPicture[];
extern const qsizetype kStoredPanelPictureCount;

} // namespace velodna
