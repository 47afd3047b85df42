#!/usr/bin/env bash
# Configures and builds Velodna into build/ (after tools/setup.sh).
# ./tools/build.sh builds everything: the program, its tools, the tests, the
# benchmarks and the fuzz targets. ./tools/build.sh TARGET... builds only the
# named targets and what they need.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
extra=()
if [ "${CI:-}" = "true" ]; then extra+=(-DVELODNA_WERROR=ON); fi
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${extra[@]}" >/dev/null
targets=()
if [ "$#" -gt 0 ]; then targets=(--target "$@"); fi
cmake --build "$root/build" --parallel "${targets[@]}"
