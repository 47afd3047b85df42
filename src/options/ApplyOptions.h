#pragma once
// What the options dialog's OK (and the start-up and the settings restore)
// push to the panel: label visibility, numbering and colour, the cell
// colours, the stop-name strip's style and the backlight. The decisions live
// here; the application supplies the windows as an ApplyTarget.
#include "common/Colour.h"
#include "options/OptionSet.h"
#include "panel/CellContent.h"

#include <QtGlobal>

namespace velodna {

// The digit page's three colour buttons as the cells take them.
inline CellColours cellColoursOf(const std::array<Colour, 3>& command8)
{
    return {command8[0], command8[1], command8[2]};
}

class ApplyTarget {
  public:
    virtual ~ApplyTarget() = default;
    // Ticket-number labels 1..70.
    virtual void setLabelsVisible(bool visible) = 0;
    virtual void SeirikenNumSet(qint16 style, qint16 leadingZero) = 0;
    virtual void setLabelColour(Colour colour) = 0;
    // Fare cells 1..70, then the two clock cells.
    virtual void setFareCellColours(const CellColours& colours) = 0;
    virtual void setClockCellColours(const CellColours& colours) = 0;
    // The stop-name strip; fontMode is the font list's index, -1 for none.
    virtual void setStopNameStyle(Colour back, Colour fore, qint16 fontMode, bool bold) = 0;
    // The console's backlight switch for state 0 (OFF), 1 (ON1) or 2 (ON2);
    // it reloads the panel picture and recolours the labels once more.
    virtual void switchBacklight(int index) = 0;
};

// Applies o in a fixed order: labels shown or hidden, their numbering, their
// colour for the backlight state, fare cells, clock cells, stop name, then the
// backlight switch. backlightIndex is the console's selected backlight
// button; anything but 0 or 1 counts as ON2, as the console reads its buttons.
void SetProp(const OptionSet& o, int backlightIndex, ApplyTarget& target);

} // namespace velodna
