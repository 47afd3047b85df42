#pragma once
// How the program's windows present themselves to assistive tools.

namespace velodna {

// The panel and the console are plain widgets made top-level, which the
// toolkit would report as anonymous client areas. After this, screen readers
// meet each such window as a window, or as a dialog where the window system
// is told it is one. Safe to call from every such window's constructor; only
// the first call installs anything.
void installWindowRoles();

} // namespace velodna
