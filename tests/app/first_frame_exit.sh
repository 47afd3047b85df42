#!/bin/sh
# VELODNA_EXIT_AFTER_FIRST_FRAME=1: the program, copied into a fresh folder so
# that it starts as on a first run, prints its first-frame line, ends with
# status 0 by itself and leaves nothing behind: no settings file, no lock
# beside it, nothing in the temporary folder.
# Usage: first_frame_exit.sh VelodnaDar4
set -u
exe="$1"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/app" "$tmp/config" "$tmp/run" "$tmp/tmp"
chmod 700 "$tmp/run"
cp "$exe" "$tmp/app/VelodnaDar4"
cd "$tmp/app" || exit 1
VELODNA_EXIT_AFTER_FIRST_FRAME=1 QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy \
  XDG_CONFIG_HOME="$tmp/config" XDG_RUNTIME_DIR="$tmp/run" TMPDIR="$tmp/tmp" \
  timeout 60 ./VelodnaDar4 >"$tmp/out" 2>"$tmp/err"
rc=$?
fail=0
if [ "$rc" -ne 0 ]; then
  echo "exit status $rc, expected 0"; fail=1
fi
if ! grep -Eq '^VELODNA_FIRST_FRAME since_start_ms=[0-9-]+ maxrss_kib=[1-9][0-9]* shared_libs=[1-9][0-9]* monotonic_ns=[0-9]+ window_thread_run_ms=[0-9.-]+ window_thread_wait_ms=[0-9.-]+$' "$tmp/out" \
   || [ "$(wc -l <"$tmp/out")" -ne 1 ]; then
  echo "expected one first-frame line on stdout, got:"; cat "$tmp/out"; fail=1
fi
left="$(find "$tmp/app" "$tmp/config" -name '*.in4')"
if [ -n "$left" ]; then
  echo "settings file written: $left"; fail=1
fi
left="$(cd "$tmp" && find app config tmp -mindepth 1 ! -path app/VelodnaDar4)"
if [ -n "$left" ]; then
  echo "left behind:"; echo "$left"; fail=1
fi
[ "$fail" -eq 0 ] || { echo "stderr:"; cat "$tmp/err"; }
exit "$fail"
