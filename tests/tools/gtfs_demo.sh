#!/bin/sh
# The demo feed turned into a route with the one command a user types, then
# checked as a fare file; a refused import writes nothing.
set -eu
tool="$1"
feed="$2"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

"$tool" gtfs-list "$feed" | grep -q 'route R10' || { echo "gtfs-list: route R10 not listed" >&2; exit 1; }
# The user's own readings stay; the stops' lines are added or updated.
printf '# mine\n北山台=キタヤマダイ\n市役所前=しやくしょ\n' >"$out/readings.txt"
"$tool" gtfs-import "$feed" --route R10 --direction 0 --number 10 --out "$out" >"$out/import.log"
cat "$out/import.log"
grep -q '^# mine$' "$out/readings.txt" && grep -q '^北山台=キタヤマダイ$' "$out/readings.txt" \
    || { echo "readings.txt lost the user's lines" >&2; exit 1; }
[ "$(grep -c '^市役所前=' "$out/readings.txt")" = 1 ] || { echo "市役所前 not updated in place" >&2; exit 1; }
for f in 10.hy3 10tp.csv 10tt.csv readings.txt; do
    [ -s "$out/$f" ] || { echo "$f not written" >&2; exit 1; }
done
"$tool" check "$out/10.hy3"
grep -q '^市役所前=シヤクショマエ$' "$out/readings.txt" || { echo "readings.txt lacks 市役所前" >&2; exit 1; }
# The trip's times, a line a stop, the first one leaving at 08:00.
[ "$(sed -n 2p "$out/10tt.csv")" = "1,08:00:00,08:00:00" ] && \
  [ "$(($(wc -l <"$out/10tt.csv") - 1))" = "$(sed -n 's/^.*: \([0-9]*\) stops, .*$/\1/p' "$out/import.log")" ] \
  || { echo "10tt.csv is not the trip's times:" >&2; cat "$out/10tt.csv" >&2; exit 1; }

# No direction for a route that runs both ways: refused, nothing written.
empty=$(mktemp -d "$out/refused.XXXXXX")
if "$tool" gtfs-import "$feed" --route R10 --number 11 --out "$empty" 2>/dev/null; then
    echo "an import without a direction succeeded" >&2
    exit 1
fi
[ -z "$(ls -A "$empty")" ] || { echo "a refused import left files behind" >&2; exit 1; }
echo "gtfs demo: ok"
