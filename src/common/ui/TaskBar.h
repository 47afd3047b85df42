#pragma once
// The console and the options dialog are tool windows of the panel: the
// desktop's task bar lists only the program, not each of them.
class QWidget;

namespace velodna {

// Asks the window system to leave w out of the task bar. Call it before w is
// first mapped (from its showEvent), so the window manager reads it with the
// window's first state. Does nothing where the window system has no such hint.
void keepOutOfTaskBar(QWidget* w);
// Sends the window system the questions the hint needs, without waiting for
// the answers: a window made now and shown later finds them answered when it
// is kept out of the task bar, and its showing waits for one answer fewer.
void prepareTaskBarHint();

} // namespace velodna
