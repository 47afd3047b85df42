#pragma once
// Start-up measurement: with VELODNA_EXIT_AFTER_FIRST_FRAME=1 in the
// environment, the program prints one line once the panel's first frame is on
// the screen and ends there, before any shutdown step (no settings file is
// written). docs/perf/startup.md describes the line.
#include <functional>

namespace velodna {

bool exitAfterFirstFrameRequested();

// Run once the first frame has been drawn (the first entry of the window's
// FirstFrameQueue): waits until the window system has handled the frame,
// prints the line to stdout, runs beforeExit and ends the process with
// status 0.
[[noreturn]] void reportFirstFrameAndExit(const std::function<void()>& beforeExit = {});

} // namespace velodna
