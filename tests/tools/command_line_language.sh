#!/bin/sh
# What the programs print on the terminal follows the locale: under a
# Japanese one --help and the refusals are Japanese, under any other English,
# and no line of them carries an English sentence in Japanese or Japanese in
# English. LC_ALL wins over LANG, as in the C library.
# Usage: command_line_language.sh VELODNADAR4 HY3TOOL IN4TOOL PLGTOOL
set -u
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
fail=0
say() { echo "$*"; fail=1; }

# A line with Japanese in it: kana and kanji begin with the UTF-8 bytes
# E3 to E9, which no English text has.
jbytes="$(printf '[\343-\351]')"
japanese() { LC_ALL=C grep -q "$jbytes"; }
# A line with an English phrase: three words of lower-case letters in a row.
english() { grep -Eq '[a-z]{2,} [a-z]{2,} [a-z]{2,}'; }

run() { # LOCALE_ASSIGNMENTS... -- PROGRAM ARGS...: stdout and stderr into $tmp/out
  envs=""
  while [ "$1" != "--" ]; do envs="$envs $1"; shift; done
  shift
  # shellcheck disable=SC2086
  env -u LANGUAGE -u LC_ALL -u LC_MESSAGES -u LANG $envs QT_QPA_PLATFORM=offscreen "$@" >"$tmp/out" 2>&1
}

check() { # WHAT LANGUAGE(en|ja) LOCALE... -- PROGRAM ARGS...
  what="$1"; want="$2"; shift 2
  run "$@"
  [ -s "$tmp/out" ] || { say "$what: printed nothing"; return; }
  if [ "$want" = en ]; then
    if japanese <"$tmp/out"; then say "$what: Japanese under an English locale:"; cat "$tmp/out"; fi
  else
    japanese <"$tmp/out" || { say "$what: no Japanese under a Japanese locale:"; cat "$tmp/out"; }
    # Option names, metavariables and file names stay as they are typed;
    # a sentence must not.
    if grep -v '^ *-' "$tmp/out" | english; then
      say "$what: English sentences under a Japanese locale:"; grep -v '^ *-' "$tmp/out" | grep -E '[a-z]{2,} [a-z]{2,} [a-z]{2,}'
    fi
  fi
}

prog="$1"; hy3="$2"; in4="$3"; plg="$4"
for locale in "LANG=C.UTF-8 en" "LANG=en_GB.UTF-8 en" "LANG=ja_JP.UTF-8 ja" "LC_MESSAGES=ja_JP.UTF-8 ja" \
              "LANG=ja_JP.UTF-8 LC_ALL=C en" "LANG=C LC_ALL=ja_JP.UTF-8 ja"; do
  set -- $locale
  if [ $# -eq 3 ]; then env1="$1 $2"; want="$3"; else env1="$1"; want="$2"; fi
  # shellcheck disable=SC2086
  {
    check "VelodnaDar4 --help ($env1)" "$want" $env1 -- "$prog" --help
    check "VelodnaDar4 --route 1 ($env1)" "$want" $env1 -- "$prog" --route 1
    check "VelodnaDar4 --export-png without fare files ($env1)" "$want" $env1 -- \
      "$prog" --export-png "$tmp/out.png" --route 12 --fare-folder "$tmp/none"
    check "hy3tool --help ($env1)" "$want" $env1 -- "$hy3" --help
    check "hy3tool check of a missing file ($env1)" "$want" $env1 -- "$hy3" check "$tmp/missing.hy3"
    check "in4tool --help ($env1)" "$want" $env1 -- "$in4" --help
    check "in4tool with no arguments ($env1)" "$want" $env1 -- "$in4"
    check "in4tool set into a folder ($env1)" "$want" $env1 -- "$in4" set "$tmp" Check1=0
    check "plgtool --help ($env1)" "$want" $env1 -- "$plg" --help
    check "plgtool render --bad ($env1)" "$want" $env1 -- "$plg" render x.4SP out.png --bad 1
  }
done

# The system's reason in the locale's language, not the C library's.
run LANG=ja_JP.UTF-8 -- "$in4" set "$tmp/none/x.in4" Check1=0
grep -q 'No such file' "$tmp/out" && { say "in4tool: English reason under a Japanese locale:"; cat "$tmp/out"; }
run LANG=C.UTF-8 -- "$in4" set "$tmp/none/x.in4" Check1=0
grep -q 'No such file' "$tmp/out" || { say "in4tool: no system reason under an English locale:"; cat "$tmp/out"; }
exit $fail
