/*
 * Pushes a set of options to the panel through ApplyTarget, without knowing the windows behind it.
 */
#include "options/ApplyOptions.h"

namespace velodna {

void SetProp(const OptionSet& o, int backlightIndex, ApplyTarget& target)
{
    // Keeps the index into Command5 within 0..2: with no button selected, -1 becomes 2.
    const int state = backlightIndex == 0 || backlightIndex == 1 ? backlightIndex : 2;
    target.setLabelsVisible(o.Check1 != 0);
    target.SeirikenNumSet(o.Combo2, o.Check2);
    target.setLabelColour(o.Command5[size_t(state)]);
    const CellColours cells = cellColoursOf(o.Command8);
    target.setFareCellColours(cells);
    target.setClockCellColours(cells);
    target.setStopNameStyle(o.Command9[0], o.Command9[1], o.Combo3, o.Check4 == 1);
    target.switchBacklight(state);
}

} // namespace velodna
