#pragma once
// Where a thread runs, for the few places that must keep two threads apart.

namespace velodna {

// The processor the calling thread is running on, or -1 where that cannot be
// told.
int currentProcessor();

// Takes `processor` out of the processors the calling thread may run on, so
// the scheduler moves it elsewhere at once and keeps it there. Threads it
// starts afterwards inherit the narrower set. Leaves the set as it is, and
// returns false, when `processor` is negative, not in the set, or the only
// one in it.
bool keepOffProcessor(int processor);

} // namespace velodna
