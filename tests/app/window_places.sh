#!/bin/sh
# The console and the panel stay where they were left, start after start,
# under a window manager that frames the console and under none. The
# settings file keeps a window's place as its frame's outer corner in twips,
# 15 to a pixel (without a window manager the frame is the window itself):
# what an exit keeps must be where the frame stood, and the next start must
# put the frame back there. The first start, without a settings file, puts
# the console's frame in the screen's bottom-right corner and the panel in
# its top-left; the next five start from a place set in the file.
# Usage: [XVFB_WM=openbox] on_xvfb.sh sh window_places.sh VelodnaDar4 in4tool
# shellcheck disable=SC2086 # a frame's four numbers are split on purpose
set -u
exe="$1"
in4tool="$2"
for tool in xdotool xwininfo xprop; do
  command -v $tool >/dev/null 2>&1 || { echo "no $tool: skipped"; exit 77; }
done
[ -n "${DISPLAY:-}" ] || { echo "no DISPLAY: run it through on_xvfb.sh"; exit 1; }
tmp="$(mktemp -d)"
pid=""
cleanup() {
  [ -z "$pid" ] || kill -KILL "$pid" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT
fail=0
say() { echo "$*"; fail=1; }

mkdir -p "$tmp/app" "$tmp/config" "$tmp/tmp"
cp "$exe" "$tmp/app/VelodnaDar4"
ini="$tmp/app/VelodnaDar4.in4"
root="$(xwininfo -root)"
screen_w="$(echo "$root" | sed -n 's/^ *Width: *\([0-9]*\)$/\1/p')"
screen_h="$(echo "$root" | sed -n 's/^ *Height: *\([0-9]*\)$/\1/p')"

# The frame's outer rectangle of window $1 as "left top width height": the
# window's own rectangle widened by the frame the window manager names.
frame() {
  info="$(xwininfo -id "$1")"
  x="$(echo "$info" | sed -n 's/^ *Absolute upper-left X: *\(-\{0,1\}[0-9]*\)$/\1/p')"
  y="$(echo "$info" | sed -n 's/^ *Absolute upper-left Y: *\(-\{0,1\}[0-9]*\)$/\1/p')"
  w="$(echo "$info" | sed -n 's/^ *Width: *\([0-9]*\)$/\1/p')"
  h="$(echo "$info" | sed -n 's/^ *Height: *\([0-9]*\)$/\1/p')"
  # "_NET_FRAME_EXTENTS(CARDINAL) = left, right, top, bottom"
  extents="$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *\([0-9, ]*\)$/\1/p' | tr -d ' ')"
  [ -n "$extents" ] || extents="0,0,0,0"
  IFS=, read -r el er et eb <<EOF
$extents
EOF
  echo "$((x - el)) $((y - et)) $((w + el + er)) $((h + et + eb))"
}

stored() { "$in4tool" dump "$ini" | sed -n "s/.* $1 *= *\(-\{0,1\}[0-9]*\)\$/\1/p"; }

# One start: waits for both windows to stand still, notes their frames in
# $console_frame and $panel_frame, ends the program as a logout does (which
# saves), and notes the stored places in $stored_places.
run() {
  (cd "$tmp/app" && SDL_AUDIODRIVER=dummy XDG_CONFIG_HOME="$tmp/config" TMPDIR="$tmp/tmp" \
     DBUS_SESSION_BUS_ADDRESS=disabled: exec ./VelodnaDar4 >"$tmp/out" 2>&1) &
  pid=$!
  console="$(timeout 60 xdotool search --sync --name '^集中操作盤$' | head -n1)"
  panel="$(timeout 60 xdotool search --sync --name '^Velodna - ' | head -n1)"
  if [ -z "$console" ] || [ -z "$panel" ]; then
    say "start $1: the windows did not come within 60 s"
    cat "$tmp/out"
    kill -KILL $pid
    wait $pid
    pid=""
    return 1
  fi
  # The window manager frames a window some time after it is shown, and a
  # slow build (the sanitizers) may take seconds over its start: the places
  # count once they have stood still for two seconds.
  previous=""
  still=0
  i=0
  while [ $still -lt 4 ] && [ $i -lt 120 ]; do
    now="$(frame "$console") / $(frame "$panel")"
    if [ "$now" = "$previous" ]; then still=$((still + 1)); else still=0; fi
    previous="$now"
    sleep 0.5
    i=$((i + 1))
  done
  console_frame="$(frame "$console")"
  panel_frame="$(frame "$panel")"
  kill -TERM $pid
  i=0
  while kill -0 $pid 2>/dev/null && [ $i -lt 200 ]; do sleep 0.1; i=$((i + 1)); done
  if kill -0 $pid 2>/dev/null; then say "start $1: still running 20 s after SIGTERM"; kill -KILL $pid; fi
  wait $pid
  status=$?
  pid=""
  [ "$status" -eq 0 ] || { say "start $1: exit status $status"; cat "$tmp/out"; }
  stored_places="$(stored frmCtl.Left) $(stored frmCtl.Top) $(stored Form1.Left) $(stored Form1.Top)"
  echo "start $1: console frame $console_frame, panel frame $panel_frame; stored $stored_places"
}

# What the settings file should hold for these frames.
twips_of() {
  set -- $console_frame $panel_frame
  echo "$(($1 * 15)) $(($2 * 15)) $(($5 * 15)) $(($6 * 15))"
}

run 1 || exit 1
set -- $console_frame
if [ $(($1 + $3)) -ne "$screen_w" ] || [ $(($2 + $4)) -ne "$screen_h" ]; then
  say "start 1: the console's frame $console_frame is not in the bottom-right corner of ${screen_w}x$screen_h"
fi
set -- $panel_frame
[ "$1 $2" = "0 0" ] || say "start 1: the panel's frame $panel_frame is not in the top-left corner"
[ "$stored_places" = "$(twips_of)" ] || say "start 1: stored $stored_places, not the frames' places $(twips_of)"

# The places a user left the windows at.
"$in4tool" set "$ini" frmCtl.Left=3000 frmCtl.Top=4500 Form1.Left=600 Form1.Top=450 >/dev/null ||
  { echo "in4tool set failed"; exit 1; }
for n in 2 3 4 5 6; do
  run $n || exit 1
  set -- $console_frame
  [ "$1 $2" = "200 300" ] || say "start $n: the console's frame is at $1,$2, not 200,300"
  set -- $panel_frame
  [ "$1 $2" = "40 30" ] || say "start $n: the panel's frame is at $1,$2, not 40,30"
  [ "$stored_places" = "3000 4500 600 450" ] || say "start $n: stored $stored_places, not 3000 4500 600 450"
done
exit "$fail"
