#!/usr/bin/env bash
# Sets up, builds and runs every test: the normal build, then the same tests
# under AddressSanitizer and UndefinedBehaviorSanitizer, then a short run of
# each fuzz target. ./tools/test.sh --quick stops after the normal build's
# tests.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
quick=0
if [ "${1:-}" = "--quick" ]; then quick=1; fi
"$root/tools/setup.sh"
"$root/tools/build.sh"
(cd "$root/build" && ctest --output-on-failure --parallel "$(nproc)")
if [ "$quick" -eq 1 ]; then exit 0; fi
echo "test: the tests again under AddressSanitizer and UndefinedBehaviorSanitizer"
"$root/tools/test-sanitizers.sh"
echo "test: fuzz smoke runs"
"$root/tools/fuzz.sh" --smoke
