#pragma once
// What the backlight switch shows for each of its states: which picture goes
// behind the panel and which colour the ticket-number labels take.
#include "common/Colour.h"

#include <QString>

namespace velodna {

struct OptionSet;

// OFF, ON1, ON2, in the order of the console's buttons.
constexpr int kBacklightStateCount = 3;

struct BacklightChoice {
    // A user file when the options pick pictures per state and this state
    // picks its user file; the built-in picture of the state otherwise.
    bool userFile = false;
    int builtIn = 0; // index of the panel's built-in picture
    QString path;    // the user file
    Colour labelColour = 0;
};

// state is 0..kBacklightStateCount-1.
BacklightChoice chooseBacklight(const OptionSet& o, int state);

} // namespace velodna
