#!/bin/sh
# velodnactl against a stand-in for the program on a private session bus:
# the program not running, a refusal's message and status, state --json,
# watch printing the signals, and runs stepping a route to its end.
# Usage: velodnactl_bus.sh VELODNACTL FAKE_SERVICE
set -u
ctl="$1"
fake="$2"
if [ "${VELODNACTL_BUS_INSIDE:-}" != 1 ]; then
  command -v dbus-run-session >/dev/null || { echo "no dbus-run-session: skipped"; exit 77; }
  VELODNACTL_BUS_INSIDE=1 exec dbus-run-session -- sh "$0" "$@"
fi
tmp="$(mktemp -d)"
fake_pid=""; watch_pid=""
trap '[ -z "$watch_pid" ] || kill "$watch_pid" 2>/dev/null; [ -z "$fake_pid" ] || kill "$fake_pid" 2>/dev/null; rm -rf "$tmp"' EXIT
export LANG=C.UTF-8 QT_QPA_PLATFORM=offscreen
unset LC_ALL LC_MESSAGES LANGUAGE
fail=0
say() { echo "FAIL: $*"; fail=1; }
# expect STATUS WHAT -- ARGS...: runs velodnactl, output in $tmp/out and $tmp/err.
expect() {
  want="$1"; what="$2"; shift 3
  "$ctl" "$@" >"$tmp/out" 2>"$tmp/err"; got=$?
  [ "$got" -eq "$want" ] || { say "$what: status $got, wanted $want"; cat "$tmp/out" "$tmp/err"; }
}

expect 3 "not running" -- state
grep -q 'not running' "$tmp/err" || say "not running: the message was: $(cat "$tmp/err")"
expect 2 "bad arguments" -- next now
expect 0 "help without the program" -- --help

"$fake" "$tmp/calls" & fake_pid=$!
i=0
until "$ctl" state >/dev/null 2>&1; do
  i=$((i + 1)); [ "$i" -lt 100 ] || { echo "the stand-in never came on the bus"; exit 1; }
  sleep 0.1
done

expect 1 "run before a route" -- run --interval 0.05
grep -q 'no route is loaded' "$tmp/err" || say "run before a route said: $(cat "$tmp/err")"
expect 1 "a route that does not load" -- route 99 1
grep -q '^運賃データが読み込めません。 (org.velodna.Velodna.Error.RouteNotLoaded)$' "$tmp/err" \
  || say "refusal printed: $(cat "$tmp/err")"

"$ctl" watch --json >"$tmp/watch" 2>"$tmp/watch.err" & watch_pid=$!
# The watch is on the bus once its match rules are: wait for the stand-in
# to see a caller subscribe, by a first signal it surely gets.
i=0
until grep -q RouteLoaded "$tmp/watch" 2>/dev/null; do
  "$ctl" route 12 1 >/dev/null 2>&1
  i=$((i + 1)); [ "$i" -lt 50 ] || { say "watch printed no RouteLoaded"; break; }
  sleep 0.1
done
expect 0 "state --json" -- state --json
grep -q '"stopIndex": 1,' "$tmp/out" && grep -q '"routeLoaded": true' "$tmp/out" && grep -q '"route": "12"' "$tmp/out" \
  || { say "state --json printed:"; cat "$tmp/out"; }

: >"$tmp/calls"
expect 0 "run --interval" -- run --interval 0.05
[ "$(grep -c '^Step true$' "$tmp/calls")" = 4 ] || { say "run made these calls:"; cat "$tmp/calls"; }
[ "$(wc -l <"$tmp/out")" = 4 ] && tail -n 1 "$tmp/out" | grep -q 'stop 5 (5/5) 停留所5' \
  || { say "run printed:"; cat "$tmp/out"; }
expect 0 "run at the end" -- run --interval 0.05
grep -q 'already at the last stop' "$tmp/out" || say "run at the end printed: $(cat "$tmp/out")"

# The tape greets first, then steps: five presses for four stops.
"$ctl" route 12 1 >/dev/null 2>&1
: >"$tmp/calls"
expect 0 "run --interval --tape" -- run --interval 0.05 --tape
[ "$(grep -c '^Tape next$' "$tmp/calls")" = 5 ] && ! grep -q '^Step' "$tmp/calls" \
  || { say "run --tape made these calls:"; cat "$tmp/calls"; }

# The timetable from stop 2: five minutes a stop at 600 times the speed.
printf 'row,arrival,departure\n1,08:00:00,08:00:00\n2,08:05:00,08:05:00\n3,08:10:00,08:10:00\n4,,\n5,08:20:00,08:20:00\n' \
  >"$tmp/12tt.csv"
"$ctl" route 12 2 >/dev/null 2>&1
expect 0 "run --timetable" -- run --timetable --speed 600 --fare-folder "$tmp"
tail -n 1 "$tmp/out" | grep -q '(5/5)' || { say "run --timetable printed:"; cat "$tmp/out" "$tmp/err"; }
"$ctl" route 12 1 >/dev/null 2>&1
printf 'row,arrival,departure\n1,08:00:00,08:00:00\n2,07:00:00,07:00:00\n' >"$tmp/12tt.csv"
expect 4 "a bad timetable" -- run --timetable --fare-folder "$tmp"
grep -q '12tt.csv: line 3: arrives before' "$tmp/err" || say "a bad timetable said: $(cat "$tmp/err")"
expect 4 "no timetable" -- run --timetable --fare-folder "$tmp/none"
grep -q 'cannot read' "$tmp/err" || say "no timetable said: $(cat "$tmp/err")"

expect 0 "clear on" -- clear on
expect 1 "a step during the display clear" -- next
grep -q '^表示消去中は操作できません。 (org.velodna.Velodna.Error.DisplayClear)$' "$tmp/err" \
  || say "refusal printed: $(cat "$tmp/err")"
expect 0 "clear off" -- clear off
expect 0 "backlight" -- backlight on2
grep -q '^SetBacklight on2$' "$tmp/calls" || say "backlight on2 did not reach the program"

# Each signal on one line of JSON, naming it.
grep -q '^{"signal":"StopChanged","state":{.*"stopIndex":5' "$tmp/watch" \
  || { say "watch --json printed:"; cat "$tmp/watch"; }
bad="$(grep -v '^{"signal":"\(StopChanged\|RouteLoaded\)","state":{.*}}$' "$tmp/watch")"
[ -z "$bad" ] || say "watch printed lines that are not one signal each: $bad"
# The program quitting ends the watch.
kill "$fake_pid"; wait "$fake_pid" 2>/dev/null; fake_pid=""
i=0
while kill -0 "$watch_pid" 2>/dev/null; do
  i=$((i + 1)); [ "$i" -lt 100 ] || { say "watch did not end when the program quit"; break; }
  sleep 0.1
done
wait "$watch_pid"; rc=$?; watch_pid=""
[ "$rc" -eq 3 ] || say "watch ended with status $rc"
grep -q 'Velodna has quit' "$tmp/watch.err" || say "watch said on quitting: $(cat "$tmp/watch.err")"
[ "$fail" -eq 0 ] && echo "velodnactl on the bus: ok"
exit $fail
