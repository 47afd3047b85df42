#!/bin/sh
# Each program has its man page, made from its --help, and the page names
# every option the help lists; every program answers --version.
# Usage: man_pages.sh MAN_DIR PROGRAM...
set -u
man="$1"; shift
fail=0
say() { echo "$*"; fail=1; }
for prog in "$@"; do
  name="$(basename "$prog")"
  page="$man/$name.1"
  [ -s "$page" ] || { say "$name: no man page at $page"; continue; }
  version="$(env LANG=C.UTF-8 QT_QPA_PLATFORM=offscreen "$prog" --version)" || say "$name --version failed"
  echo "$version" | grep -Eq "^$name .*[0-9]+\.[0-9]+\.[0-9]+$" || say "$name --version printed: $version"
  # The page as roff, with the escaped hyphens of option names plain.
  text="$(sed 's/\\-/-/g; s/\\f[BIRP]//g' "$page")"
  grep -q '^\.SH NAME' "$page" && grep -q '^\.SH SYNOPSIS' "$page" || say "$name: the page has no NAME or SYNOPSIS"
  for option in $(env LANG=C.UTF-8 QT_QPA_PLATFORM=offscreen "$prog" --help | grep -Eo -- '--[a-z][a-z-]*' | sort -u); do
    echo "$text" | grep -q -- "$option" || say "$name: the page does not name $option"
  done
done
exit $fail
