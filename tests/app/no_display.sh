#!/bin/sh
# The program without a display it can open: one line on stderr naming what
# is missing and pointing to --export-png, status 1 (never Qt's abort). The
# switches that show no window still work, and a platform chosen explicitly
# (QT_QPA_PLATFORM, -platform, a list with a fallback) is followed.
# Usage: no_display.sh VelodnaDar4 DEMO_FOLDER
set -u
exe="$1"
demo="$2"
tmp="$(mktemp -d)"
xvfb=""
cleanup() {
  [ -z "$xvfb" ] || { kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; }
  rm -rf "$tmp"
}
trap cleanup EXIT
mkdir -p "$tmp/config" "$tmp/tmp"
fail=0

# run NAME STATUS STDOUT-PATTERN STDERR-PATTERN ENV... -- ARGS...
# An empty pattern means the stream must be empty, "-" that it is not
# looked at; the stderr pattern must match its one line.
run() {
  name="$1" want="$2" out_re="$3" err_re="$4"
  shift 4
  vars=""
  while [ "$1" != "--" ]; do vars="$vars $1"; shift; done
  shift
  # shellcheck disable=SC2086
  env -u DISPLAY -u WAYLAND_DISPLAY -u WAYLAND_SOCKET -u QT_QPA_PLATFORM -u XDG_SESSION_TYPE -u LANGUAGE \
    LC_ALL=C.UTF-8 XDG_CONFIG_HOME="$tmp/config" TMPDIR="$tmp/tmp" SDL_AUDIODRIVER=dummy $vars \
    timeout 60 "$exe" "$@" >"$tmp/out" 2>"$tmp/err"
  rc=$?
  bad=""
  [ "$rc" -eq "$want" ] || bad="status $rc, expected $want"
  if [ -z "$out_re" ]; then
    [ -s "$tmp/out" ] && bad="$bad; stdout not empty"
  elif ! grep -Eq -- "$out_re" "$tmp/out"; then
    bad="$bad; stdout does not match /$out_re/"
  fi
  if [ "$err_re" = "-" ]; then
    :
  elif [ -z "$err_re" ]; then
    [ -s "$tmp/err" ] && bad="$bad; stderr not empty"
  elif [ "$(wc -l <"$tmp/err")" -ne 1 ] || ! grep -Eq -- "$err_re" "$tmp/err"; then
    bad="$bad; stderr is not one line matching /$err_re/"
  fi
  if [ -n "$bad" ]; then
    echo "FAIL $name: $bad"
    echo "  stdout:"; sed 's/^/    /' "$tmp/out"
    echo "  stderr:"; sed 's/^/    /' "$tmp/err"
    fail=1
  else
    echo "ok   $name"
  fi
}

hint='Without one, --export-png draws the panel into a PNG file \(see --help\)\.$'
frame='^VELODNA_FIRST_FRAME '

run "DISPLAY unset" 1 "" "^VelodnaDar4 needs a display for its windows, and DISPLAY is not set\. $hint" --
run "DISPLAY unset, Japanese locale" 1 "" "^VelodnaDar4 のウィンドウにはディスプレイが必要ですが、DISPLAY が設定されていません。ディスプレイがなくても、--export-png でパネルを PNG ファイルに描けます（--help を参照）。$" \
  LC_ALL=ja_JP.UTF-8 --
run "DISPLAY that cannot be opened" 1 "" "cannot open X display \":99999\"\. $hint" DISPLAY=:99999 --
run "-display that cannot be opened" 1 "" "cannot open X display \":99998\"\. $hint" DISPLAY=:99999 -- -display :99998
run "Wayland chosen, none set" 1 "" "WAYLAND_DISPLAY is not set\. $hint" QT_QPA_PLATFORM=wayland --
run "Wayland chosen, socket missing" 1 "" "cannot reach Wayland display \"$tmp/none\"\. $hint" \
  QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY="$tmp/none" --
# A Wayland session tries Wayland first, then X: neither is there, and the
# display that was named is the one reported.
run "Wayland session, X display missing" 1 "" "cannot open X display \":99999\"\. $hint" \
  XDG_SESSION_TYPE=wayland DISPLAY=:99999 --

run "--help" 0 "--export-png" "" --  --help
run "--version" 0 "^VelodnaDar4 [0-9]" "" -- --version
run "--export-png" 0 "" "" -- --export-png "$tmp/panel.png" --route 12 --fare-folder "$demo"
if [ "$(head -c 8 "$tmp/panel.png" 2>/dev/null | od -An -tx1 | tr -d ' \n')" != "89504e470d0a1a0a" ]; then
  echo "FAIL --export-png: no PNG written"; fail=1
fi

# A platform that needs no display, chosen explicitly, starts the program
# (Qt's own notes about the platform may go to stderr).
run "QT_QPA_PLATFORM=offscreen" 0 "$frame" - QT_QPA_PLATFORM=offscreen VELODNA_EXIT_AFTER_FIRST_FRAME=1 --
run "-platform offscreen" 0 "$frame" - VELODNA_EXIT_AFTER_FIRST_FRAME=1 -- -platform offscreen
run "xcb failing over to offscreen" 0 "$frame" - \
  'QT_QPA_PLATFORM=xcb;offscreen' DISPLAY=:99999 VELODNA_EXIT_AFTER_FIRST_FRAME=1 --

# A real X server that wants a cookie: the check makes a whole connection,
# so a client without the cookie is refused as Qt would be, and one with it
# starts. No session bus: nothing here needs one.
if command -v Xvfb >/dev/null 2>&1 && command -v xauth >/dev/null 2>&1; then
  : >"$tmp/no-cookie"
  cookie="$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')"
  # The server takes every cookie in its file whatever display it names; the
  # client looks one up by its display.
  XAUTHORITY="$tmp/server-cookie" xauth -q add :0 . "$cookie" 2>/dev/null
  Xvfb -displayfd 3 -auth "$tmp/server-cookie" -screen 0 1280x800x24 -nolisten tcp -noreset 3>"$tmp/display" 2>/dev/null &
  xvfb=$!
  i=0
  while [ ! -s "$tmp/display" ] && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
  [ -s "$tmp/display" ] || { echo "FAIL Xvfb did not start"; exit 1; }
  d=":$(cat "$tmp/display")"
  XAUTHORITY="$tmp/cookie" xauth -q add "$d" . "$cookie" 2>/dev/null
  run "X display refusing the client" 1 "" "cannot open X display \"$d\" \(Authorization required[^)]*\)\. $hint" \
    DISPLAY="$d" XAUTHORITY="$tmp/no-cookie" --
  run "X display with its cookie" 0 "$frame" - \
    DISPLAY="$d" XAUTHORITY="$tmp/cookie" DBUS_SESSION_BUS_ADDRESS=disabled: VELODNA_EXIT_AFTER_FIRST_FRAME=1 --
else
  echo "skip the real X server's rows: no Xvfb or xauth"
fi

exit "$fail"
