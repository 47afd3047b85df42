#!/usr/bin/env bash
# Builds the program and its tests with AddressSanitizer and
# UndefinedBehaviorSanitizer into build-sanitize/ and runs every test there
# (after tools/setup.sh). Any memory error, leak or undefined behaviour fails
# the test it happens in.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$root/build-sanitize"
cmake -S "$root" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELODNA_WERROR=ON \
    -DVELODNA_SANITIZE=ON -DVELODNA_BENCH=OFF >/dev/null
cmake --build "$out" --parallel
# The slow unwinder at each allocation: Qt's libraries keep no frame pointers,
# so a leak found with the fast one names only the allocating library.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=1:fast_unwind_on_malloc=0:malloc_context_size=40"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$root/tools/lsan-suppressions.txt"
cd "$out"
ctest --output-on-failure --parallel "$(nproc)"
