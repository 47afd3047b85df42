#!/usr/bin/env bash
# Peak memory of a transit-feed import against the feed's size: generates a
# large feed, runs `hy3tool gtfs-import` on it under /usr/bin/time -v and
# prints the feed's bytes, the peak resident memory and their ratio.
#
#   bench/gtfs_peak.sh [-k city|small] [-z] [-s SCALE]
#     -k city   realistic rows (coordinates, headsigns, times): the default
#     -k small  the shortest rows a feed may have, the most records per byte
#     -z        the feed as a zip archive instead of a folder
#     -s SCALE  size of the feed, 1.0 = about 120 MiB of tables (default 1.0)
# Needs python3 and zip (-z); uses build/tools/hy3tool.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
kind=city zip=0 scale=1.0
while getopts "k:zs:" o; do
    case "$o" in
    k) kind="$OPTARG" ;;
    z) zip=1 ;;
    s) scale="$OPTARG" ;;
    *) echo "usage: $0 [-k city|small] [-z] [-s SCALE]" >&2; exit 2 ;;
    esac
done
tool="$root/build/tools/hy3tool"
[ -x "$tool" ] || { echo "$tool: build it first" >&2; exit 2; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/feed" "$work/out"
python3 - "$work/feed" "$kind" "$scale" <<'PY'
import os, sys
out, kind, scale = sys.argv[1], sys.argv[2], float(sys.argv[3])
def table(name, header, rows):
    with open(os.path.join(out, name), "w", encoding="utf-8", newline="\n") as f:
        f.write(header + "\n")
        buf = []
        for r in rows:
            buf.append(r)
            if len(buf) >= 10000:
                f.write("\n".join(buf) + "\n"); buf = []
        if buf:
            f.write("\n".join(buf) + "\n")
if kind == "city":
    stops, routes, trips, per_trip = int(150000 * scale), 5000, int(260000 * scale), 6
    table("stops.txt", "stop_id,stop_name,stop_lat,stop_lon,zone_id",
          (f"S{i:07d},停留所{i}番のりば,35.{i % 1000000:06d},139.{i % 999983:06d},Z{i % 50}" for i in range(stops)))
    table("routes.txt", "route_id,agency_id,route_short_name,route_long_name,route_type",
          (f"R{r},A1,{r},中央駅前～北山台ニュータウン{r}系統,3" for r in range(routes)))
    table("trips.txt", "route_id,service_id,trip_id,trip_headsign,direction_id,shape_id",
          (f"R{t % routes},平日,T{t:07d},北山台ニュータウン行き{t % 97},{t % 2},SH{t % routes}" for t in range(trips)))
    table("stop_times.txt", "trip_id,arrival_time,departure_time,stop_id,stop_sequence",
          (f"T{t:07d},{8 + k // 60:02d}:{k % 60:02d}:00,{8 + k // 60:02d}:{k % 60:02d}:30,S{(t * 7 + k) % stops:07d},{k + 1}"
           for t in range(trips) for k in range(per_trip)))
else:
    # Rows as short as the reader takes them, the most records per byte: as
    # many stops, routes, trips, fare rules and readings as a feed may hold,
    # and stop times up to the per-file cap. SCALE does not apply.
    stops, routes, trips, rules = 200000, 20000, 500000, 1000000
    table("stops.txt", "stop_id,stop_name", (f"{i:x},n" for i in range(stops)))
    table("routes.txt", "route_id", (f"{r:x}" for r in range(routes)))
    table("trips.txt", "route_id,trip_id", (f"{t % routes:x},{t:x}" for t in range(trips)))
    times = (60 << 20) // 14
    table("stop_times.txt", "trip_id,stop_id,stop_sequence",
          (f"{(k // 10) % trips:x},{k % stops:x},{k % 10}" for k in range(times)))
    table("fare_attributes.txt", "fare_id,price", (f"{f:x},{100 + f}" for f in range(100)))
    table("fare_rules.txt", "fare_id,origin_id,destination_id",
          (f"{k % 100:x},{k % 1000:x},{k // 1000:x}" for k in range(rules)))
    table("translations.txt", "table_name,field_name,record_id,language,translation",
          (f"stops,stop_name,{i:x},ja-Hrkt,て" for i in range(200000)))
PY
feed="$work/feed"
if [ "$zip" -eq 1 ]; then
    (cd "$work/feed" && zip -q -1 "$work/feed.zip" ./*.txt)
    feed="$work/feed.zip"
fi
bytes=$(cat "$work"/feed/*.txt | wc -c)
trip=T0000000
[ "$kind" = small ] && trip=0
set +e
/usr/bin/time -v "$tool" gtfs-import "$feed" --trip "$trip" --number 1 --cut --flat-fare 200 --out "$work/out" \
    >"$work/stdout" 2>"$work/time"
rc=$?
set -e
peak_kb=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time")
wall=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$work/time")
grep -v '^\s' "$work/time" | grep -v '^Command' | head -5 || true
echo "feed: $kind$([ "$zip" -eq 1 ] && echo ' (zip)'), $bytes bytes of tables ($(ls "$work/feed" | tr '\n' ' '))"
echo "exit status $rc, wall clock $wall"
awk -v b="$bytes" -v k="$peak_kb" 'BEGIN { printf "peak resident memory: %.1f MiB, %.2f x the feed\n", k / 1024, k * 1024 / b }'
