#pragma once
// Start-up work the panel's first frame does not need runs once that frame has
// been drawn, so the window appears as early as it can.
#include <functional>

class QWidget;

namespace velodna {

// Watches `window` for its first paint and runs `work` once, from the event
// loop, after the paint pass that delivered it (the window and its children
// painted and flushed). Calls queue in the order they were made.
void runAfterFirstFrame(QWidget* window, std::function<void()> work);

} // namespace velodna
