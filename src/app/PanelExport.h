#pragma once
// A picture of the panel without a screen: the windows are built and the
// settings file read as at a normal start, the route is loaded as the
// console's reset loads it (without the lamp test's wait and the sounds),
// the display steps forward to the stop asked for, and the panel is written
// as a PNG. No window is shown and nothing else is written.
#include "app/CommandLine.h"

class QTextStream;

namespace velodna {

// Returns the exit status (0 written, kExitExportFailed refused); every
// refusal and every message the windows would have shown goes to err.
int exportPanelPicture(const PanelExportRequest& request, QTextStream& err);

} // namespace velodna
