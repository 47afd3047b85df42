#!/bin/sh
# The tools given a path that is no regular file: refused at once with the
# path and the reason, never opened in a way that blocks. Outputs through a
# link land in its target with their permission bits kept.
# usage: file_paths.sh HY3TOOL IN4TOOL PLGTOOL DEMO_DIR
set -u
hy3="$1"
in4="$2"
plg="$3"
demo="$4"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
export QT_QPA_PLATFORM=offscreen
failed=0
fail() {
    printf 'FAIL %s\n' "$*"
    failed=1
}
# description, expected status, expected text in stderr, command...
expect() {
    what="$1" status="$2" text="$3"
    shift 3
    # A tool that opened the pipe would wait for a writer: the timeout ends it.
    timeout 20 "$@" >"$tmp/out" 2>"$tmp/err"
    rc=$?
    [ "$rc" = "$status" ] || fail "$what: exit $rc, expected $status"
    grep -qF -- "$text" "$tmp/err" || fail "$what: stderr lacks \"$text\": $(cat "$tmp/err")"
}

mkfifo "$tmp/pipe"
mkdir "$tmp/folder"
"$hy3" hy3tocsv "$demo/5.hy3" "$tmp/5.csv" >/dev/null || fail "hy3tocsv of the demo"
pipe="$tmp/pipe: is a named pipe, not a regular file"

expect "csv2hy3 from a pipe" 3 "$pipe" "$hy3" csv2hy3 "$tmp/pipe" "$tmp/x.hy3"
expect "csv2hy3 into a pipe" 3 "$pipe" "$hy3" csv2hy3 "$tmp/5.csv" "$tmp/pipe"
expect "hy3tocsv from a pipe" 3 "$pipe" "$hy3" hy3tocsv "$tmp/pipe" "$tmp/x.csv"
expect "hy3tocsv into a pipe" 3 "$pipe" "$hy3" hy3tocsv "$demo/5.hy3" "$tmp/pipe"
expect "hy3tocsv into a folder" 3 "$tmp/folder: is a folder, not a file" "$hy3" hy3tocsv "$demo/5.hy3" "$tmp/folder"
expect "check of a device" 3 "/dev/zero: is a device, not a regular file" "$hy3" check /dev/zero
expect "check of a missing file" 3 "$tmp/none.hy3: cannot read: No such file or directory" "$hy3" check "$tmp/none.hy3"
expect "dump of a pipe" 3 "$pipe" "$in4" dump "$tmp/pipe"
expect "set of a pipe" 3 "$pipe" "$in4" set "$tmp/pipe" Check1=0
expect "set of a device" 3 "/dev/null: is a device, not a regular file" "$in4" set /dev/null Check1=0
timeout 20 "$plg" check "$tmp/pipe" >"$tmp/out" 2>&1
[ "$?:$(cat "$tmp/out")" = "1:$tmp/pipe:0: not a file" ] || fail "plgtool check of a pipe: $(cat "$tmp/out")"
expect "render into a pipe" 3 "$tmp/pipe: cannot write the picture: is a named pipe" \
    "$plg" render "$demo/plugins/nw7.4SP" "$tmp/pipe"
expect "import with readings.txt a pipe" 3 "$tmp/folder/readings.txt: is a named pipe" \
    sh -c 'mkfifo "$1/readings.txt" && exec "$2" gtfs-import "$3" --route R10 --direction 0 --number 10 --out "$1"' \
    sh "$tmp/folder" "$hy3" "$demo/gtfs"
[ ! -e "$tmp/folder/10.hy3" ] || fail "a refused import wrote 10.hy3"
[ -z "$(ls "$tmp"/x.* 2>/dev/null)" ] || fail "a refused run left an output"

# Through a link: the target is replaced beside itself, the link stays a
# link and the target keeps its mode.
mkdir "$tmp/real"
"$in4" set "$tmp/real/s.in4" Check1=0 || fail "in4tool set of a new file"
chmod 600 "$tmp/real/s.in4"
ln -s real/s.in4 "$tmp/s.in4"
"$in4" set "$tmp/s.in4" Check1=1 || fail "in4tool set through a link"
[ -L "$tmp/s.in4" ] || fail "the link was replaced by a file"
"$in4" dump "$tmp/real/s.in4" | grep -q '^  3 Check1 = 1$' || fail "the link's target was not written"
[ "$(stat -c %a "$tmp/real/s.in4")" = 600 ] || fail "mode $(stat -c %a "$tmp/real/s.in4"), expected 600"
[ "$(ls -A "$tmp/real")" = s.in4 ] || fail "left beside the target: $(ls -A "$tmp/real")"

[ "$failed" = 0 ] && echo "file paths: ok"
exit $failed
