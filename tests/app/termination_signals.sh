#!/bin/sh
# SIGTERM (a logout), SIGINT (Ctrl+C) and SIGHUP (a closed terminal) end the
# real program as a confirmed exit does: status 0, the settings file written
# with what the windows show, no lock left beside it and nothing left in the
# temporary folder. The first start also sweeps the temporary folder: a
# speech folder an earlier version left goes, one a process still works in
# stays.
# Usage: termination_signals.sh VelodnaDar4 in4tool
set -u
exe="$1"
in4tool="$2"
command -v Xvfb >/dev/null 2>&1 || { echo "no Xvfb: skipped"; exit 77; }
command -v xdotool >/dev/null 2>&1 || { echo "no xdotool: skipped"; exit 77; }
tmp="$(mktemp -d)"
xvfb=""
holder=""
cleanup() {
  [ -z "$holder" ] || kill "$holder" 2>/dev/null
  [ -z "$xvfb" ] || { kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; }
  rm -rf "$tmp"
}
trap cleanup EXIT
fail=0
say() { echo "$*"; fail=1; }

Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3>"$tmp/display" 2>/dev/null &
xvfb=$!
i=0
while [ ! -s "$tmp/display" ] && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
[ -s "$tmp/display" ] || { echo "Xvfb did not start"; exit 1; }
export DISPLAY=":$(cat "$tmp/display")"

mkdir -p "$tmp/app" "$tmp/config" "$tmp/run" "$tmp/tmp"
chmod 700 "$tmp/run"
cp "$exe" "$tmp/app/VelodnaDar4"
ini="$tmp/app/VelodnaDar4.in4"
# A fare folder of the user's own, which the exit must keep.
"$in4tool" set "$ini" "Text2(0)=/srv/fares" >/dev/null || { echo "in4tool set failed"; exit 1; }

# An earlier version's leftovers: one abandoned, one still worked in.
mkdir "$tmp/tmp/velodna-speech-Dead00" "$tmp/tmp/velodna-speech-Live00"
: >"$tmp/tmp/velodna-speech-Dead00/clip-1.wav"
: >"$tmp/tmp/velodna-speech-Live00/clip-1.wav"
(cd "$tmp/tmp/velodna-speech-Live00" && exec sleep 120) &
holder=$!

for sig in TERM INT HUP; do
  # No session bus: without an address the bus library would start one of its
  # own (a fork that can hang under the sanitizers), and nothing here needs it.
  (cd "$tmp/app" && QT_QPA_PLATFORM=xcb SDL_AUDIODRIVER=dummy XDG_CONFIG_HOME="$tmp/config" \
     XDG_RUNTIME_DIR="$tmp/run" TMPDIR="$tmp/tmp" DBUS_SESSION_BUS_ADDRESS=disabled: \
     exec ./VelodnaDar4 >"$tmp/out" 2>&1) &
  pid=$!
  console="$(timeout 30 xdotool search --sync --name '^集中操作盤$' | head -n1)"
  if [ -z "$console" ]; then say "SIG$sig: no console window within 30 s"; cat "$tmp/out"; kill -KILL $pid; wait $pid; continue; fi
  # The start places the console, then restores its place from the settings
  # file; a slow build (the sanitizers) may take seconds over that, so the
  # window is left until it has stood still for two seconds.
  geometry() { xdotool getwindowgeometry "$console" | sed -n 's/.*Position: \([0-9]*\),\([0-9]*\).*/\1,\2/p'; }
  previous=""
  still=0
  i=0
  while [ $still -lt 4 ] && [ $i -lt 120 ]; do
    at="$(geometry)"
    if [ "$at" = "$previous" ]; then still=$((still + 1)); else still=0; fi
    previous="$at"
    sleep 0.5
    i=$((i + 1))
  done
  # Moved where no default puts it; the exit must save where it is. Moved
  # again until it stays there for a second, the time for the program to
  # take in where its window went.
  left=$((40 + ${#sig} * 10))
  i=0
  while :; do
    xdotool windowmove "$console" "$left" 300
    sleep 1
    [ "$(geometry)" != "$left,300" ] || break
    i=$((i + 1))
    [ $i -lt 20 ] || { say "SIG$sig: the console does not stay at $left,300"; break; }
  done
  kill -s "$sig" $pid
  status=0
  i=0
  while kill -0 $pid 2>/dev/null && [ $i -lt 200 ]; do sleep 0.1; i=$((i + 1)); done
  if kill -0 $pid 2>/dev/null; then say "SIG$sig: still running 20 s after the signal"; kill -KILL $pid; fi
  wait $pid; status=$?
  [ "$status" -eq 0 ] || { say "SIG$sig: exit status $status"; cat "$tmp/out"; }
  dump="$("$in4tool" dump "$ini")"
  echo "$dump" | grep -q "frmCtl.Left.*= *$((left * 15))\$" ||
    say "SIG$sig: the console's place was not saved: $(echo "$dump" | grep frmCtl.Left)"
  echo "$dump" | grep -q 'Text2(0).*/srv/fares' || say "SIG$sig: the fare folder was lost"
  left_over="$(cd "$tmp/app" && ls -A | grep -v '^VelodnaDar4$' | grep -v '^VelodnaDar4.in4$')"
  [ -z "$left_over" ] || say "SIG$sig: left beside the program: $left_over"
  in_tmp="$(ls -A "$tmp/tmp" | grep -v '^velodna-speech-Live00$' | grep -v '^runtime-')"
  [ -z "$in_tmp" ] || say "SIG$sig: left in the temporary folder: $in_tmp"
done
[ -f "$tmp/tmp/velodna-speech-Live00/clip-1.wav" ] || say "the folder a process works in was removed"
exit "$fail"
