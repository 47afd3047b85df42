#pragma once
// What is written into the panel's fare cells, and how they are coloured:
// the panel's own vocabulary, which the console's display plans and the
// options' apply step speak.
#include "common/Colour.h"

#include <QVariant>

namespace velodna {

// One cell's new value: a 16-bit number, or a text (the route number as
// entered, a blank).
struct CellWrite {
    int cell; // 0..70; 0 is the panel's hidden spare cell
    QVariant value;
};

struct CellColours {
    Colour back = 0;      // BackColor
    Colour baseFore = 0;  // BaseForeColor, unlit segments
    Colour degitFore = 0; // DegitForeColor, lit segments

    bool operator==(const CellColours&) const = default;
};

} // namespace velodna
