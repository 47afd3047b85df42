#!/usr/bin/env bash
# Regenerates the demo fare files (*.hy3) and announcement files (*tp.csv)
# from the UTF-8 sources in src/. Run after editing a source.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
tool=${HY3TOOL:-}
if [[ -z "$tool" ]]; then
    for candidate in "$root/build/tools/hy3tool" "$root/build/hy3tool"; do
        [[ -x "$candidate" ]] && tool=$candidate && break
    done
fi
if [[ -z "$tool" || ! -x "$tool" ]]; then
    echo "hy3tool not found: cmake --build build --target hy3tool, or set HY3TOOL=/path/to/hy3tool" >&2
    exit 1
fi

for route in 12 5; do
    "$tool" csv2hy3 "$here/src/$route.csv" "$here/$route.hy3"
    "$tool" check "$here/$route.hy3"
    # The program reads announcements as CP932 with CR LF line ends.
    tmp=$(mktemp "$here/.${route}tp.XXXXXX")
    if sed 's/$/\r/' "$here/src/${route}tp.csv" | iconv -f UTF-8 -t CP932 >"$tmp"; then
        chmod 644 "$tmp"
        mv "$tmp" "$here/${route}tp.csv"
    else
        rm -f "$tmp"
        echo "src/${route}tp.csv: cannot convert to CP932" >&2
        exit 1
    fi
done
