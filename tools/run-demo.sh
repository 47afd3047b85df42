#!/usr/bin/env bash
# Sets up, builds and starts the simulator on the bundled demo data.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/tools/setup.sh"
# Only the program, its sound module and the settings tool the first run
# uses: tests, benchmarks and fuzz targets are tools/test.sh's to build.
"$root/tools/build.sh" VelodnaDar4 VelodnaAudio in4tool
# Fare and announcement folders left empty in the options mean the current
# folder, so the demo routes are found from here.
cd "$root/data/demo"
# The first demo run gets the demo's sounds, named relative to this folder
# (see sounds/README.md), amber stop names on a dark strip, a brisk scroll,
# and the ticket preview open on the barcode demo plug-in (also named
# relative to this folder). A settings file already there is the user's own
# and is never replaced.
settings="$root/build/VelodnaDar4.in4"
if [ ! -e "$settings" ]; then
  "$root/build/tools/in4tool" set "$settings" \
    'txtSelectSound(0)=sounds/chime.wav' \
    'txtSelectSound(1)=sounds/click.wav' \
    'txtSelectSound(7)=sounds/step.wav' \
    'txtSelectSound(3)=sounds/doorchime.mid' \
    'Command9(0)=0x00202020' \
    'Command9(1)=0x0000A0FF' \
    'frmCtl.HScroll1(0)=20' \
    'frmCtl.HScroll1(1)=1500' \
    'chkUseSeiriPrev=1' \
    'txtSeiriPlgDir=plugins/nw7.4SP' \
    'frmCtl.Check4=1'
fi
exec "$root/build/VelodnaDar4"
