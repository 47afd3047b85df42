#pragma once
// The first run of an installed copy: with no settings file yet, the program
// opens on the demo installed with it, as a run from the source tree opens
// on data/demo. Every name is absolute, so the demo is found whatever folder
// the program is started in (the home folder, from a desktop menu).
#include "options/OptionSet.h"

#include <QString>

namespace velodna {
// options with the demo in demoFolder filled in: the fare and announcement
// folders, the demo's sounds, amber stop names on a dark strip, and the
// barcode ticket plug-in for the ticket preview.
OptionSet withInstalledDemo(OptionSet options, const QString& demoFolder);
} // namespace velodna
