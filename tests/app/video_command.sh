#!/bin/sh
# The video export as typed: each refused request ends with the program's
# own line on stderr and its status, and leaves no file in the folder.
# Usage: video_command.sh VelodnaDar4 DEMO_FOLDER
set -u
exe="$1"
demo="$2"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/out"
: >"$tmp/plain"
fail=0

# check STATUS STDERR-PATTERN OUTPUT ARGS...
check() {
  want="$1" pattern="$2" out="$3"
  shift 3
  (cd "$demo" && QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy "$exe" --export-video "$out" "$@" \
    >"$tmp/stdout" 2>"$tmp/stderr")
  got=$?
  if [ "$got" != "$want" ] || ! grep -q -- "$pattern" "$tmp/stderr"; then
    echo "FAIL: $* -> status $got (want $want), stderr:"; cat "$tmp/stderr"; fail=1
  fi
  if [ -n "$(ls -A "$tmp/out")" ]; then
    echo "FAIL: $* left files:"; ls -A "$tmp/out"; rm -f "$tmp/out"/* "$tmp/out"/.??*; fail=1
  fi
}

check 1 "Route 99, section 1.*no fare file" "$tmp/out/r.mp4" --route 99
check 1 "section is beyond" "$tmp/out/r.mp4" --route 5 --section 5
check 1 "Stops 40-50" "$tmp/out/r.mp4" --route 12 --stops 40-50
check 2 "Codec 'mpeg2' is not h264 or vp9" "$tmp/out/r.mp4" --route 12 --codec mpeg2
check 1 "the folder '$tmp/out/none' does not exist" "$tmp/out/none/r.mp4" --route 12
check 1 "Cannot write '$tmp/plain/r.mp4'" "$tmp/plain/r.mp4" --route 12
exit "$fail"
