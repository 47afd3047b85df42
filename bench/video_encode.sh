#!/bin/sh
# Our encoder against its floor, the ffmpeg command with the same codec
# settings, on the same panel-sized pictures (690 x 318, 30 fps) and sound
# (48 kHz stereo): ours takes them in the process, ffmpeg raw BGRA frames on
# a pipe and raw f32le sound from a file. Prints wall time and peak resident
# memory of each, medians of RUNS runs, and the ratio ours / floor.
# usage: bench/video_encode.sh [BUILD_DIR] [RUNS] [SECONDS...]
set -eu
build="${1:-build}"
runs="${2:-3}"
shift 2 2>/dev/null || shift $#
lengths="${*:-10 20 40}"
run="$build/bench/video_encode_run"
[ -x "$run" ] || { echo "no $run: build the target video_encode_run" >&2; exit 1; }
command -v ffmpeg >/dev/null || { echo "no ffmpeg command" >&2; exit 1; }
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

# The host's share of the machine's time while the runs ran ("steal"),
# and the load: figures from a busy machine say so.
cpu_line() { awk '/^cpu / { print $2 + $3 + $4 + $5 + $6 + $7 + $8 + $9, $9 }' /proc/stat; }
start_cpu="$(cpu_line)"
start_load="$(cut -d' ' -f1 /proc/loadavg)"

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# codec suffix ffmpeg-options...
floor_args() {
    case "$1" in
    h264) echo "-c:v libx264 -preset veryfast -crf 20 -g 150 -pix_fmt yuv420p -c:a aac -b:a 160k" ;;
    vp9) echo "-c:v libvpx-vp9 -deadline realtime -cpu-used 8 -row-mt 1 -tile-columns 2 -lag-in-frames 0 -crf 32 -b:v 0 -g 150 -pix_fmt yuv420p -c:a libopus -b:a 128k" ;;
    esac
}

printf '%-5s %4s  %9s %9s %6s  %9s %9s\n' codec s ours_s floor_s ratio ours_MiB floor_MiB
for codec in h264 vp9; do
    suffix=mp4
    [ "$codec" = vp9 ] && suffix=webm
    for s in $lengths; do
        "$run" audio "$s" "$tmp/audio.raw"
        : >"$tmp/ours" && : >"$tmp/floor"
        i=0
        while [ "$i" -lt "$runs" ]; do
            /usr/bin/time -f '%e %M' -o "$tmp/t" "$run" encode "$tmp/ours.$suffix" "$s" "$codec"
            cat "$tmp/t" >>"$tmp/ours"
            # shellcheck disable=SC2046
            "$run" frames "$s" | /usr/bin/time -f '%e %M' -o "$tmp/t" ffmpeg -hide_banner -loglevel error -y \
                -f rawvideo -pix_fmt bgra -s 690x318 -r 30 -i pipe:0 -f f32le -ar 48000 -ac 2 -i "$tmp/audio.raw" \
                -map 0:v -map 1:a $(floor_args "$codec") "$tmp/floor.$suffix"
            cat "$tmp/t" >>"$tmp/floor"
            i=$((i + 1))
        done
        ours_t=$(cut -d' ' -f1 "$tmp/ours" | median)
        floor_t=$(cut -d' ' -f1 "$tmp/floor" | median)
        ours_m=$(cut -d' ' -f2 "$tmp/ours" | median)
        floor_m=$(cut -d' ' -f2 "$tmp/floor" | median)
        printf '%-5s %4s  %9s %9s %6s  %9s %9s\n' "$codec" "$s" "$ours_t" "$floor_t" \
            "$(awk -v a="$ours_t" -v b="$floor_t" 'BEGIN { printf "%.2f", a / b }')" \
            "$(awk -v k="$ours_m" 'BEGIN { printf "%.1f", k / 1024 }')" \
            "$(awk -v k="$floor_m" 'BEGIN { printf "%.1f", k / 1024 }')"
    done
done
end_cpu="$(cpu_line)"
echo "$start_cpu $end_cpu" | awk -v l0="$start_load" -v l1="$(cut -d' ' -f1 /proc/loadavg)" \
    '{ printf "steal %.1f %%, load %s to %s\n", 100 * ($4 - $2) / ($3 - $1), l0, l1 }'
