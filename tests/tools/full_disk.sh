#!/bin/sh
# The tools on a really full file system: a small tmpfs of our own, mounted
# in a mount namespace of our own, filled up. Every write must fail with the
# file and the reason, a non-zero exit and the old file byte for byte.
# usage: full_disk.sh HY3TOOL IN4TOOL PLGTOOL DEMO_DIR
set -u
if [ "${FULL_DISK_INSIDE:-}" != 1 ]; then
    [ "$(id -u)" = 0 ] || { echo "skipped: mounting a small file system needs root"; exit 77; }
    unshare -m true 2>/dev/null || { echo "skipped: no mount namespace here (unshare -m)"; exit 77; }
    FULL_DISK_INSIDE=1 exec unshare -m --propagation private sh "$0" "$@"
fi
hy3="$1"
in4="$2"
plg="$3"
demo="$4"
keep="$(mktemp -d)"
disk="$keep/disk"
mkdir "$disk"
trap 'umount "$disk" 2>/dev/null; rm -rf "$keep"' EXIT
mount -t tmpfs -o size=64k tmpfs "$disk" || { echo "skipped: cannot mount a tmpfs"; exit 77; }
export QT_QPA_PLATFORM=offscreen
failed=0
fail() {
    printf 'FAIL %s\n' "$*"
    failed=1
}

# The old files, made while there is room, and copies of them kept elsewhere.
"$hy3" hy3tocsv "$demo/5.hy3" "$keep/5.csv" >/dev/null
"$hy3" hy3tocsv "$demo/12.hy3" "$keep/12.csv" >/dev/null
"$in4" set "$disk/VelodnaDar4.in4" Check1=0 || fail "in4tool set with room"
"$hy3" csv2hy3 "$keep/5.csv" "$disk/route.hy3" >/dev/null || fail "csv2hy3 with room"
"$plg" render "$demo/plugins/basic.4SP" "$disk/ticket.png" --date 2026/04/01 --time 09:00:00 \
    || fail "plgtool render with room"
mkdir "$disk/import"
"$hy3" gtfs-import "$demo/gtfs" --route R10 --direction 0 --number 10 --out "$disk/import" >/dev/null \
    || fail "gtfs-import with room"
cp -a "$disk" "$keep/before"

# Fill it: whatever dd could not write is the disk being full.
dd if=/dev/zero of="$disk/filler" bs=1k 2>/dev/null
[ "$(df --output=avail "$disk" | tail -1 | tr -d ' ')" = 0 ] || fail "the file system is not full"

full="No space left on device"
# description, file named in the message, command...
expect_full() {
    what="$1" file="$2"
    shift 2
    "$@" >"$keep/out" 2>"$keep/err"
    rc=$?
    [ "$rc" = 3 ] || fail "$what: exit $rc, expected 3"
    grep -qF -- "$file: cannot write" "$keep/err" && grep -qF -- "$full" "$keep/err" \
        || fail "$what: stderr lacks \"$file: cannot write ... $full\": $(cat "$keep/err")"
    ! grep -q "bytes" "$keep/out" || fail "$what: reported success: $(cat "$keep/out")"
}
expect_full "in4tool set" "$disk/VelodnaDar4.in4" "$in4" set "$disk/VelodnaDar4.in4" Check1=1 "Text2(0)=運賃"
expect_full "csv2hy3" "$disk/route.hy3" "$hy3" csv2hy3 "$keep/12.csv" "$disk/route.hy3"
expect_full "plgtool render" "$disk/ticket.png" \
    "$plg" render "$demo/plugins/nw7.4SP" "$disk/ticket.png" --date 2026/12/21 --ticket 7
expect_full "gtfs-import" "$disk/import/10.hy3" \
    "$hy3" gtfs-import "$demo/gtfs" --route R10 --direction 1 --number 10 --out "$disk/import"

rm "$disk/filler"
diff -r "$keep/before" "$disk" >"$keep/diff" || fail "the full disk changed files: $(cat "$keep/diff")"
[ "$failed" = 0 ] && echo "full disk: ok"
exit $failed
