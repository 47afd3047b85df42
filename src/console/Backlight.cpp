/*
 * Works out one backlight state's picture and label colour from the options.
 */
#include "console/Backlight.h"

#include "options/OptionSet.h"

namespace velodna {

BacklightChoice chooseBacklight(const OptionSet& o, int state)
{
    const auto s = static_cast<size_t>(state);
    BacklightChoice c;
    c.builtIn = state;
    c.labelColour = o.Command5[s];
    // Unless both options are on, path stays empty and builtIn applies.
    if (o.Option3[kPanelsIndividual] && o.Option3[static_cast<size_t>(kPanelPictureOption3[s].userFile)]) {
        c.userFile = true;
        c.path = o.txtSelectPanel[s];
    }
    return c;
}

} // namespace velodna
