#pragma once
// Start-up measurement: with VELODNA_EXIT_AFTER_FIRST_FRAME=1 in the
// environment, the program prints one line once the panel's first frame is on
// the screen and ends there, before any shutdown step (no settings file is
// written). docs/perf/startup.md describes the line.
#include <functional>

class QWidget;

namespace velodna {

bool exitAfterFirstFrameRequested();

// Watches `window` for its first paint; once that frame has been handed to the
// window system, prints the line to stdout, runs beforeExit and ends the
// process with status 0.
void exitAfterFirstFrame(QWidget* window, std::function<void()> beforeExit = {});

} // namespace velodna
