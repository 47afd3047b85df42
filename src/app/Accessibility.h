#pragma once
// How the program's windows present themselves to assistive tools.

namespace velodna {

// Lets screen readers and other assistive tools see the panel and the console
// as windows. Both are plain widgets made top-level, which the toolkit would
// otherwise report as anonymous client areas. Call once, after the
// application object exists and before the first window is created.
void installAccessibility();

} // namespace velodna
