#!/usr/bin/env bash
# Builds the readers' libFuzzer targets with ASan and UBSan and runs each for
# a while: ./tools/fuzz.sh [seconds per target, default 60].
# ./tools/fuzz.sh --smoke runs each target for 15 s from its seed files
# alone, in a fresh corpus, as the test command does; any crash, leak or
# undefined behaviour fails the run.
# Needs clang with its runtime (installed here when missing).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
smoke=0
if [ "${1:-}" = "--smoke" ]; then smoke=1; shift; fi
seconds="${1:-60}"
if [ "$smoke" -eq 1 ]; then seconds="${1:-15}"; fi
as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }
if ! command -v clang++ >/dev/null 2>&1 || ! dpkg-query -W -f='${Status}' libclang-rt-14-dev 2>/dev/null | grep -q 'ok installed'; then
    as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends clang libclang-rt-14-dev >/dev/null
fi
out="$root/build/fuzz"
mkdir -p "$out"
cd "$root"
flags=(-std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -fPIC -I src)
qt_cflags=$(pkg-config --cflags Qt6Gui icu-uc)
qt_libs=$(pkg-config --libs Qt6Gui icu-uc)

build() { # name, sources...
    local name="$1"; shift
    # shellcheck disable=SC2086
    clang++ "${flags[@]}" $qt_cflags "$@" $qt_libs -o "$out/$name"
}
build fuzz_farefile tests/console/fuzz_farefile.cpp src/console/FareFile.cpp src/console/FareCsv.cpp \
    src/console/RouteTimetable.cpp src/console/FareTable.cpp src/reslib/Cp932.cpp src/common/Paths.cpp src/common/FailureCode.cpp
build fuzz_tape tests/sound/fuzz_tape.cpp src/sound/TapeFile.cpp src/reslib/Cp932.cpp src/common/Paths.cpp
build fuzz_settings tests/options/fuzz_settings.cpp src/options/SettingsImage.cpp src/options/SettingDescriptors.cpp \
    src/options/OptionLists.cpp src/reslib/Cp932.cpp
build fuzz_panel_picture tests/console/fuzz_panel_picture.cpp src/console/PanelPicture.cpp src/common/FailureCode.cpp
build fuzz_ticket_plugin tests/reslib/fuzz_ticket_plugin.cpp src/reslib/TicketPlugin.cpp
# shellcheck disable=SC2046
build fuzz_gtfs tests/gtfs/fuzz_gtfs.cpp src/gtfs/*.cpp src/console/FareFile.cpp src/console/FareCsv.cpp \
    src/console/RouteTimetable.cpp src/console/FareTable.cpp src/sound/TapeFile.cpp src/reslib/Cp932.cpp src/common/Paths.cpp \
    src/common/FailureCode.cpp $(pkg-config --cflags --libs libzip)
# shellcheck disable=SC2046
build fuzz_feed_zip tests/gtfs/fuzz_feed_zip.cpp src/gtfs/FeedFiles.cpp src/gtfs/GtfsFeed.cpp \
    src/gtfs/CsvReader.cpp src/console/RouteTimetable.cpp $(pkg-config --cflags --libs libzip)
build fuzz_readings tests/sound/fuzz_readings.cpp src/sound/ReadingOverrides.cpp src/common/Paths.cpp
for kind in 0:wav 1:mp3 2:midi; do
    # shellcheck disable=SC2046
    build "fuzz_${kind#*:}" -DVELODNA_FUZZ_KIND="${kind%%:*}" tests/sound/fuzz_sound.cpp src/sound/SoundDecoders.cpp \
        src/sound/FormatConversion.cpp src/sound/MidiRenderer.cpp src/sound/MidiScan.cpp $(pkg-config --cflags --libs sdl2 libmpg123 fluidsynth)
done

run() { # name, max_len, seed files...
    local name="$1" len="$2"; shift 2
    local corpus="$out/corpus-$name"
    if [ "$smoke" -eq 1 ]; then corpus="$out/smoke-$name"; rm -rf "$corpus"; fi
    mkdir -p "$corpus"
    for seed in "$@"; do cp -f "$seed" "$corpus/" 2>/dev/null || true; done
    echo "fuzz: $name for ${seconds}s"
    local log="$out/$name.log"
    if ! (cd "$out" && "$out/$name" "$corpus" -max_total_time="$seconds" -max_len="$len" \
            -print_final_stats=1 >"$log" 2>&1); then
        tail -60 "$log"
        echo "fuzz: $name failed (log: $log, reproducer in $out)" >&2
        exit 1
    fi
    grep -E '^stat::number_of_executed_units|^#[0-9]+.*DONE' "$log" | tail -2
}
run fuzz_farefile 20000 data/demo/5.hy3 data/demo/src/5.csv tests/console/fuzz-seeds/10tt.csv
run fuzz_tape 4096 data/demo/5tp.csv
run fuzz_settings 4000
run fuzz_panel_picture 65536 data/demo/panels/on1-green.gif
run fuzz_gtfs 8192 data/demo/gtfs/stops.txt data/demo/gtfs/stop_times.txt data/demo/gtfs/translations.txt
run fuzz_ticket_plugin 8192 data/demo/plugins/basic.4SP data/demo/plugins/nw7.4SP
run fuzz_feed_zip 65536 tests/gtfs/zip-seeds/*.zip
run fuzz_readings 8192 data/demo/readings.txt
seeds=tests/sound/fuzz-seeds
run fuzz_wav 65536 data/demo/sounds/click.wav data/demo/sounds/buzzer.wav $seeds/u8-mono.wav $seeds/s24-stereo.wav
run fuzz_mp3 16384 data/demo/sounds/fanfare.mp3
run fuzz_midi 8192 data/demo/sounds/doorchime.mid $seeds/two-tracks.mid $seeds/running-status-across-tracks.mid
