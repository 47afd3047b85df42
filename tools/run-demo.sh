#!/usr/bin/env bash
# Sets up, builds and starts the simulator on the bundled demo data.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/tools/setup.sh"
"$root/tools/build.sh"
# Fare and announcement folders left empty in the options mean the current
# folder, so the demo routes are found from here.
cd "$root/data/demo"
exec "$root/build/VelodnaDar4"
