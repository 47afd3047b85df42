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
"$tool" gtfs-import "$feed" --route R10 --direction 0 --number 10 --out "$out"
grep -q '^# mine$' "$out/readings.txt" && grep -q '^北山台=キタヤマダイ$' "$out/readings.txt" \
    || { echo "readings.txt lost the user's lines" >&2; exit 1; }
[ "$(grep -c '^市役所前=' "$out/readings.txt")" = 1 ] || { echo "市役所前 not updated in place" >&2; exit 1; }
for f in 10.hy3 10tp.csv readings.txt; do
    [ -s "$out/$f" ] || { echo "$f not written" >&2; exit 1; }
done
"$tool" check "$out/10.hy3"
grep -q '^市役所前=シヤクショマエ$' "$out/readings.txt" || { echo "readings.txt lacks 市役所前" >&2; exit 1; }

# No direction for a route that runs both ways: refused, nothing written.
empty=$(mktemp -d "$out/refused.XXXXXX")
if "$tool" gtfs-import "$feed" --route R10 --number 11 --out "$empty" 2>/dev/null; then
    echo "an import without a direction succeeded" >&2
    exit 1
fi
[ -z "$(ls -A "$empty")" ] || { echo "a refused import left files behind" >&2; exit 1; }
echo "gtfs demo: ok"
