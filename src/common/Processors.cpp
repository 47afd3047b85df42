/*
 * Reads and narrows the calling thread's processor set on Linux; elsewhere both functions just
 * report failure.
 */
#include "common/Processors.h"

#ifdef __linux__
#include <sched.h>
#endif

namespace velodna {

int currentProcessor()
{
#ifdef __linux__
    return sched_getcpu();
#else
    return -1;
#endif
}

bool keepOffProcessor(int processor)
{
#ifdef __linux__
    if (processor < 0 || processor >= CPU_SETSIZE)
        return false;
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        return false;
    // From {2, 5}, removing 2 leaves {5}; from {2} nothing is removed, as a thread needs somewhere
    // to run.
    if (!CPU_ISSET(processor, &allowed) || CPU_COUNT(&allowed) < 2)
        return false;
    CPU_CLR(processor, &allowed);
    return sched_setaffinity(0, sizeof allowed, &allowed) == 0;
#else
    (void)processor;
    return false;
#endif
}

} // namespace velodna
