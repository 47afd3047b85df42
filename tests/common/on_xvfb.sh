#!/bin/sh
# Runs a test binary on the xcb platform against an X server of its own.
# Usage: on_xvfb.sh PROGRAM [ARG...]; XVFB_SCREEN sets the screen (default
# 1280x800x24); XVFB_COMPOSITOR, a command line, runs a compositing manager
# on it first; XVFB_WM, a command line, runs a window manager on it first,
# with its default settings. Exit status 77 (skipped) without Xvfb, the
# compositor or the window manager.
set -u
command -v Xvfb >/dev/null 2>&1 || { echo "no Xvfb: skipped"; exit 77; }
tmp="$(mktemp -d)"
Xvfb -displayfd 3 -screen 0 "${XVFB_SCREEN:-1280x800x24}" -nolisten tcp 3>"$tmp/display" 2>"$tmp/xvfb.log" &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; wait $xvfb 2>/dev/null; rm -rf "$tmp"' EXIT
i=0
while [ ! -s "$tmp/display" ] && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
[ -s "$tmp/display" ] || { echo "Xvfb did not start:"; cat "$tmp/xvfb.log"; exit 1; }
mkdir -m 700 "$tmp/runtime"
if [ -n "${XVFB_COMPOSITOR:-}" ]; then
  compositor="${XVFB_COMPOSITOR%% *}"
  command -v "$compositor" >/dev/null 2>&1 || { echo "no $compositor: skipped"; exit 77; }
  comp=""
  trap 'kill $comp 2>/dev/null; wait $comp 2>/dev/null; kill $xvfb 2>/dev/null; wait $xvfb 2>/dev/null; rm -rf "$tmp"' EXIT
  # It names the screen's compositing selection as it takes it. Now and then
  # one dies at its start: it has three tries.
  for try in 1 2 3; do
    # shellcheck disable=SC2086 # the variable is a command line
    DISPLAY=":$(cat "$tmp/display")" $XVFB_COMPOSITOR >"$tmp/compositor.log" 2>&1 &
    comp=$!
    i=0
    until DISPLAY=":$(cat "$tmp/display")" xlsatoms -name _NET_WM_CM_S0 2>/dev/null | grep -q . ||
      ! kill -0 $comp 2>/dev/null || [ $i -ge 100 ]; do
      sleep 0.1
      i=$((i + 1))
    done
    kill -0 $comp 2>/dev/null && [ $i -lt 100 ] && break
    echo "$compositor did not take the screen (try $try, after $i waits):"
    cat "$tmp/compositor.log"
    kill $comp 2>/dev/null
    [ $try -lt 3 ] || exit 1
  done
fi
if [ -n "${XVFB_WM:-}" ]; then
  manager="${XVFB_WM%% *}"
  command -v "$manager" >/dev/null 2>&1 || { echo "no $manager: skipped"; exit 77; }
  command -v xprop >/dev/null 2>&1 || { echo "no xprop: skipped"; exit 77; }
  mkdir "$tmp/wm-config" "$tmp/wm-cache"
  # shellcheck disable=SC2086 # the variable is a command line
  DISPLAY=":$(cat "$tmp/display")" XDG_CONFIG_HOME="$tmp/wm-config" XDG_CACHE_HOME="$tmp/wm-cache" \
    $XVFB_WM >"$tmp/wm.log" 2>&1 &
  wm=$!
  # shellcheck disable=SC2016 # expanded when the trap runs
  trap 'kill $wm 2>/dev/null; wait $wm 2>/dev/null; [ -z "${comp:-}" ] || { kill $comp 2>/dev/null; wait $comp 2>/dev/null; }; kill $xvfb 2>/dev/null; wait $xvfb 2>/dev/null; rm -rf "$tmp"' EXIT
  # It names its check window on the root window once it manages the screen.
  i=0
  until DISPLAY=":$(cat "$tmp/display")" xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' ||
    ! kill -0 $wm 2>/dev/null || [ $i -ge 100 ]; do
    sleep 0.1
    i=$((i + 1))
  done
  if ! kill -0 $wm 2>/dev/null || [ $i -ge 100 ]; then
    echo "$manager did not take the screen:"
    cat "$tmp/wm.log"
    exit 1
  fi
fi
DISPLAY=":$(cat "$tmp/display")" QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$tmp/runtime" "$@"
