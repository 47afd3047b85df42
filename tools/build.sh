#!/usr/bin/env bash
# Configures and builds Velodna into build/ (after tools/setup.sh).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
extra=()
if [ "${CI:-}" = "true" ]; then extra+=(-DVELODNA_WERROR=ON); fi
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${extra[@]}" >/dev/null
cmake --build "$root/build" --parallel
