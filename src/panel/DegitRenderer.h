#pragma once
// Drawing of a digit cell into its own surface: a row of unlit 8s from the
// left edge and the shown text, lit, ending at the right edge. Characters sit
// one per position at the size class's pitch so the lit text always lies
// exactly over the unlit 8s, whatever the face's own advances are.
#include "common/Colour.h"

#include <QImage>
#include <QString>

#include "reslib/OsInfo.h"

namespace velodna {

struct DegitSizeClass {
    int pitchTwips;  // width of one digit position
    int heightTwips; // height of the cell
    int pointSize;   // the face size this class was laid out for
    int pitchPx() const;
    int heightPx() const;
};

// Size class of DegitSize; a value outside 1..3 gives the row of 0.
DegitSizeClass degitSizeClass(int degitSize);

// The cell's face name for DegitStyle (1 "Z_DegitB", 2 "Z_DegitC", else
// "Z_DegitA") and the installed family that supplies it.
QString degitFaceName(int degitStyle);
QString degitFontFamily(int degitStyle);

// The old consumer family (platform 1) or a major version of 4 draws regular
// digits with one pixel of extra spacing; everything else bold with none.
bool oldGenerationLook(const OsVersion& os);


struct DegitLook {
    qint16 degitStyle = 0;
    qint16 degitSize = 0;
    bool bold = true;
    int extraSpacing = 0;        // 0 or 1 pixel, taken out of the glyph box
    bool segmentsInCode = false; // draw the segments ourselves instead of the face
    bool operator==(const DegitLook&) const = default;
};

// True when the face for this look is missing, so segments are drawn in code.
bool degitDrawnInCode(const DegitLook& look);

// Pixel size the face is drawn at: the largest at which an 8 fits its
// position with a pixel to spare on each side and in the cell height with a
// pixel above and below. 0 when the segments are drawn in code.
int degitFontPixelSize(const DegitLook& look);

// The complete drawing of one cell. surface is made Format_RGB32 if it is
// not; it is cleared to back, keta unlit 8s are laid from x = 0, and shown is
// laid so that its last character fills the last position. Characters the
// face lacks stay dark. keta of 0 or less clears only.
void DrawDegit(QImage& surface, const QString& shown, int keta, quint32 back, quint32 unlit, quint32 lit,
               const DegitLook& look);

} // namespace velodna
