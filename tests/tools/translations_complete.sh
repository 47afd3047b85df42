#!/bin/sh
# Every text of the translation files has its translation, and they hold
# every text the sources mark for translation: lupdate run over the sources
# into a copy of each file finds nothing new and nothing unfinished.
# Usage: translations_complete.sh LUPDATE SOURCE_DIR
set -u
lupdate="$1"
src="$2"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
fail=0
for ts in "$src"/translations/*.ts; do
  name="$(basename "$ts")"
  if grep -n 'type="unfinished"' "$ts"; then
    echo "$name: the entries above have no translation"; fail=1
  fi
done
# The program's own texts come from its sources; the additions for Qt's
# dialogs are Qt's texts and are kept by hand.
cp "$src/translations/velodna_ja.ts" "$tmp/velodna_ja.ts"
if ! "$lupdate" -silent -no-obsolete -locations none "$src/src" "$src/tools" -ts "$tmp/velodna_ja.ts" >"$tmp/log" 2>&1; then
  cat "$tmp/log"; exit 1
fi
if grep -n -B2 'type="unfinished"' "$tmp/velodna_ja.ts"; then
  echo "velodna_ja.ts lacks the texts above (run lupdate on src and tools, then translate)"; fail=1
fi
if ! cmp -s "$src/translations/velodna_ja.ts" "$tmp/velodna_ja.ts"; then
  echo "velodna_ja.ts holds texts the sources no longer have:"
  diff "$src/translations/velodna_ja.ts" "$tmp/velodna_ja.ts" | head -40
  fail=1
fi
exit $fail
