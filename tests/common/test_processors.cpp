/*
 * Checks that a thread can take one processor out of the set it may run on, and that a request
 * which cannot be met changes nothing. The sets are read from the system before and after each
 * call and compared. The set belongs to a thread, so each test body runs on a thread that ends
 * with it.
 */
#include "common/Processors.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <thread>

using namespace velodna;

namespace {

cpu_set_t allowedNow()
{
    // The 0 means the calling thread, so this has to be called on the thread being examined.
    cpu_set_t set;
    CPU_ZERO(&set);
    EXPECT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
    return set;
}

// Runs `body` on a thread of its own, so the test's thread keeps its set.
template <typename F>
void onOwnThread(F body)
{
    std::thread(body).join();
}

} // namespace

TEST(Processors, TheThreadLeavesTheProcessorAndKeepsTheRest)
{
    const cpu_set_t all = allowedNow();
    // Taking away the only processor would leave an empty set, so there is nothing to narrow.
    if (CPU_COUNT(&all) < 2)
        GTEST_SKIP() << "one processor only";
    onOwnThread([] {
        const cpu_set_t before = allowedNow();
        const int here = currentProcessor();
        ASSERT_GE(here, 0);
        ASSERT_TRUE(keepOffProcessor(here));
        const cpu_set_t after = allowedNow();
        EXPECT_FALSE(CPU_ISSET(here, &after));
        EXPECT_EQ(CPU_COUNT(&after), CPU_COUNT(&before) - 1);
        // The move is made before the call returns.
        EXPECT_NE(currentProcessor(), here);
        // A thread started now inherits the narrower set.
        std::thread([here] {
            const cpu_set_t child = allowedNow();
            EXPECT_FALSE(CPU_ISSET(here, &child));
        }).join();
    });
}

TEST(Processors, ASetItCannotNarrowStaysAsItIs)
{
    onOwnThread([] {
        const int here = currentProcessor();
        ASSERT_GE(here, 0);
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(here, &one);
        ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
        // Differs from here in any case: 1 when here is 0, otherwise 0.
        const int other = here == 0 ? 1 : 0;
        struct Case {
            const char* what;
            int processor;
        };
        for (const Case& c : {Case{"the only processor", here}, Case{"one not in the set", other},
                              Case{"no processor", -1}, Case{"past the largest set", CPU_SETSIZE}}) {
            EXPECT_FALSE(keepOffProcessor(c.processor)) << c.what;
            const cpu_set_t after = allowedNow();
            EXPECT_TRUE(CPU_EQUAL(&after, &one)) << c.what;
        }
    });
}
