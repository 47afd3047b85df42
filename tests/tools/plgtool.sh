#!/bin/sh
# plgtool from the outside: its output forms and exit codes.
# usage: plgtool.sh PLGTOOL DEMO_PLUGIN_DIR
set -u
tool="$1"
demo="$2"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
export QT_QPA_PLATFORM=offscreen
failed=0
expect() { # description, expected, actual
    if [ "$2" != "$3" ]; then
        printf 'FAIL %s\n  expected: %s\n  actual:   %s\n' "$1" "$2" "$3"
        failed=1
    fi
}

out="$("$tool" check "$demo/basic.4SP" 2>/dev/null)"; rc=$?
expect "check of a valid plug-in" "ok 0" "$out $rc"

printf 'VELODNA-4SP 1\nsize 0 93\n' > "$tmp/bad.4SP"
out="$("$tool" check "$tmp/bad.4SP" 2>/dev/null)"; rc=$?
expect "check names file, line and field" "$tmp/bad.4SP:2: size: must be 1..1000, got 0 1" "$out $rc"

printf 'hello\n' > "$tmp/other.4SP"
out="$("$tool" check "$tmp/other.4SP" 2>/dev/null)"; rc=$?
expect "check without a field" "$tmp/other.4SP:1: not a ticket plug-in: the first line must be \"VELODNA-4SP 1\" 1" "$out $rc"

out="$("$tool" info "$demo/nw7.4SP" 2>/dev/null | sed -n '7p;10p' | tr '\n' '|')"
expect "info lists ten lines" "バーコード系統方式 ---> 系統番号＋往復フラグ|社名切り替え:---> 可能|" "$out"

"$tool" render "$demo/nw7.4SP" "$tmp/t.png" --stop 駅前 --date 2026/04/01 --time 09:05:00 \
    --route 12 --ticket 5 --row 1 --company 0 2>/dev/null; rc=$?
expect "render writes a PNG" "0 PNG" "$rc $(head -c 4 "$tmp/t.png" 2>/dev/null | tail -c 3)"

"$tool" render "$demo/nw7.4SP" "$tmp/u.png" --ticket five >/dev/null 2>&1; rc=$?
expect "render refuses a bad number" "2 no" "$rc $( [ -e "$tmp/u.png" ] && echo yes || echo no)"

"$tool" check --help >/dev/null 2>&1; rc=$?
expect "help" "0" "$rc"
exit $failed
