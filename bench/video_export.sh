#!/bin/sh
# The whole video export against its floor: `VelodnaDar4 --export-video
# --route 12 --section 1` in data/demo (28 stops, 30 fps, scale 1, H.264 and
# AAC, no settings file), and the ffmpeg command with the same codec settings
# encoding the same run's frames, raw BGRA on a pipe from video_route_raw,
# and its sound, raw f32le from a file. Wall time and peak resident memory,
# medians of RUNS runs, the real-time factor of ours and the ratio ours /
# floor. The build's folder must hold no VelodnaDar4.in4.
# usage: bench/video_export.sh [BUILD_DIR] [RUNS]
set -eu
build="$(cd "${1:-build}" && pwd)"
runs="${2:-3}"
src="$(cd "$(dirname "$0")/.." && pwd)"
if [ ! -x "$build/VelodnaDar4" ] || [ ! -x "$build/bench/video_route_raw" ]; then
    echo "build the targets VelodnaDar4 and video_route_raw" >&2
    exit 1
fi
[ ! -e "$build/VelodnaDar4.in4" ] || { echo "$build/VelodnaDar4.in4 exists: move it away" >&2; exit 1; }
command -v ffmpeg >/dev/null || { echo "no ffmpeg command" >&2; exit 1; }
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

"$build/bench/video_route_raw" "$tmp/audio.raw" >/dev/null
seconds=$(awk -v b="$(wc -c <"$tmp/audio.raw")" 'BEGIN { printf "%.1f", b / (48000 * 8) }')
start_load="$(cut -d' ' -f1 /proc/loadavg)"
: >"$tmp/ours" && : >"$tmp/floor"
i=0
while [ "$i" -lt "$runs" ]; do
    (cd "$src/data/demo" && /usr/bin/time -f '%e %M' -o "$tmp/t" "$build/VelodnaDar4" --export-video \
        "$tmp/ours.mp4" --route 12 --section 1 >/dev/null)
    cat "$tmp/t" >>"$tmp/ours"
    "$build/bench/video_route_raw" /dev/null | /usr/bin/time -f '%e %M' -o "$tmp/t" ffmpeg -hide_banner \
        -loglevel error -y -f rawvideo -pix_fmt bgra -s 690x318 -r 30 -i pipe:0 -f f32le -ar 48000 -ac 2 \
        -i "$tmp/audio.raw" -map 0:v -map 1:a -c:v libx264 -preset veryfast -crf 20 -g 150 -pix_fmt yuv420p \
        -c:a aac -b:a 160k "$tmp/floor.mp4"
    cat "$tmp/t" >>"$tmp/floor"
    i=$((i + 1))
done
ours_t=$(cut -d' ' -f1 "$tmp/ours" | median)
floor_t=$(cut -d' ' -f1 "$tmp/floor" | median)
ours_m=$(cut -d' ' -f2 "$tmp/ours" | median)
floor_m=$(cut -d' ' -f2 "$tmp/floor" | median)
printf '%s s of video; ours %s s (%sx real time, %s MiB), floor %s s (%s MiB), ratio %s; load %s to %s\n' \
    "$seconds" "$ours_t" "$(awk -v v="$seconds" -v t="$ours_t" 'BEGIN { printf "%.1f", v / t }')" \
    "$(awk -v k="$ours_m" 'BEGIN { printf "%.0f", k / 1024 }')" "$floor_t" \
    "$(awk -v k="$floor_m" 'BEGIN { printf "%.0f", k / 1024 }')" \
    "$(awk -v a="$ours_t" -v b="$floor_t" 'BEGIN { printf "%.2f", a / b }')" \
    "$start_load" "$(cut -d' ' -f1 /proc/loadavg)"
