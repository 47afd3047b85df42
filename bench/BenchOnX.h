#pragma once
// Benchmarks whose figures depend on the window system: a program names
// them (a Google Benchmark filter) with one static AlsoOnX, and after its
// rows on the offscreen platform the entry point runs the same program again
// on the xcb platform for those benchmarks: on $DISPLAY when it is set,
// otherwise on an Xvfb of its own. Without either, it says so and leaves the
// X rows out. QT_QPA_PLATFORM set by the caller runs that platform alone.
namespace velodna::bench {

struct AlsoOnX {
    explicit AlsoOnX(const char* filter);
};

} // namespace velodna::bench
