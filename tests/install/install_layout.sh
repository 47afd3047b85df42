#!/bin/sh
# `cmake --install` into a staging folder: the files land where a desktop
# expects them, the tools answer --help, and the installed program starts
# quietly from a home folder, reaches its first frame and writes nothing
# beside itself. It trusts only its own places: started in a folder with a
# planted synthesiser and "." on PATH it runs the system's synthesiser with an
# installed voice, and with the installed voices gone it speaks with none,
# though the source tree still holds voices.
# Usage: install_layout.sh CMAKE BUILD_DIR
set -u
cmake="$1"
build="$2"
tmp="$(mktemp -d)"
xvfb=""
trap '[ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null; rm -rf "$tmp"' EXIT
dest="$tmp/dest"
fail=0
say() { echo "$*"; fail=1; }

if ! DESTDIR="$dest" "$cmake" --install "$build" --prefix /usr >"$tmp/install.log" 2>&1; then
  cat "$tmp/install.log"; exit 1
fi

for f in \
  bin/VelodnaDar4 bin/hy3tool bin/in4tool bin/plgtool bin/velodnactl lib/velodna/VelodnaAudio.so \
  share/velodna/demo/12.hy3 share/velodna/demo/12tp.csv share/velodna/demo/5.hy3 share/velodna/demo/5tp.csv \
  share/velodna/demo/sounds/chime.wav share/velodna/demo/plugins/nw7.4SP share/velodna/demo/panels/on1-green.gif \
  share/velodna/demo/readings.txt share/velodna/demo/gtfs/stops.txt share/velodna/demo/gtfs/translations.txt \
  share/applications/org.velodna.Velodna.desktop share/metainfo/org.velodna.Velodna.metainfo.xml \
  share/icons/hicolor/scalable/apps/org.velodna.Velodna.svg \
  share/icons/hicolor/48x48/apps/org.velodna.Velodna.png share/icons/hicolor/256x256/apps/org.velodna.Velodna.png \
  share/doc/velodna/README.md share/doc/velodna/docs/settings-file.md share/doc/velodna/docs/images/route-in-progress.png \
  share/man/man1/VelodnaDar4.1 share/man/man1/hy3tool.1 share/man/man1/in4tool.1 share/man/man1/plgtool.1 share/man/man1/velodnactl.1
do
  [ -f "$dest/usr/$f" ] || say "missing: /usr/$f"
done
for f in bin/VelodnaDar4 bin/hy3tool bin/in4tool bin/plgtool bin/velodnactl; do
  [ -x "$dest/usr/$f" ] || say "not executable: /usr/$f"
done
# Scripts that only make sense inside the source tree stay out.
left="$(find "$dest" -name '*.sh')"
[ -z "$left" ] || say "scripts installed: $left"

for t in hy3tool in4tool plgtool velodnactl; do
  out="$(QT_QPA_PLATFORM=offscreen "$dest/usr/bin/$t" --help 2>"$tmp/help.err")"; rc=$?
  case "$out" in
    "Usage: $t "*) ;;
    *) say "$t --help printed: $out" ;;
  esac
  [ "$rc" -eq 0 ] || say "$t --help exit status $rc"
  [ ! -s "$tmp/help.err" ] || { say "$t --help wrote on stderr:"; cat "$tmp/help.err"; }
done

# The installed demo's feed, imported with the installed tool into a folder of
# the user's, gives a route the installed program loads and draws.
scratch="$tmp/routes"
mkdir -p "$scratch" "$tmp/export-home"
if QT_QPA_PLATFORM=offscreen "$dest/usr/bin/hy3tool" gtfs-import "$dest/usr/share/velodna/demo/gtfs" \
     --route R10 --direction 0 --number 10 --out "$scratch" >"$tmp/gtfs.log" 2>&1; then
  for f in 10.hy3 10tp.csv readings.txt; do
    [ -s "$scratch/$f" ] || say "gtfs-import of the installed feed wrote no $f"
  done
  (cd "$tmp/export-home" && HOME="$tmp/export-home" XDG_CONFIG_HOME="$tmp/export-home/.config" QT_QPA_PLATFORM=offscreen \
     "$dest/usr/bin/VelodnaDar4" --export-png "$scratch/r10.png" --route 10 --fare-folder "$scratch" \
     >"$tmp/export.log" 2>&1) || { say "the installed program cannot draw the imported route:"; cat "$tmp/export.log"; }
  [ -s "$scratch/r10.png" ] || say "no picture of the imported route"
else
  say "gtfs-import of the installed feed failed:"; cat "$tmp/gtfs.log"
fi

# Started as from a menu: in the home folder, on an X server, with no
# XDG_RUNTIME_DIR and no sound driver chosen. Qt's offscreen platform talks
# about what it cannot do, so stderr is only judged on a real X server.
mkdir -p "$tmp/home" "$tmp/config"
platform="QT_QPA_PLATFORM=xcb"
if command -v Xvfb >/dev/null 2>&1; then
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$tmp/display" 2>/dev/null &
  xvfb=$!
  i=0
  while [ ! -s "$tmp/display" ] && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
fi
if [ -n "$xvfb" ] && [ -s "$tmp/display" ]; then
  display=":$(cat "$tmp/display")"
else
  platform="QT_QPA_PLATFORM=offscreen"; display=""
fi
find "$dest" | sort >"$tmp/before"
(cd "$tmp/home" && env -u XDG_RUNTIME_DIR -u SDL_AUDIODRIVER -u QT_QPA_PLATFORM DISPLAY="$display" "$platform" \
   HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/config" VELODNA_EXIT_AFTER_FIRST_FRAME=1 \
   timeout 60 "$dest/usr/bin/VelodnaDar4" >"$tmp/out" 2>"$tmp/err")
rc=$?
[ "$rc" -eq 0 ] || say "installed program: exit status $rc"
grep -Eq '^VELODNA_FIRST_FRAME since_start_ms=' "$tmp/out" || { say "no first frame; stdout:"; cat "$tmp/out"; }
if [ -n "$display" ] && [ -s "$tmp/err" ]; then
  say "a normal start wrote on stderr:"; cat "$tmp/err"
fi
find "$dest" | sort >"$tmp/after"
diff "$tmp/before" "$tmp/after" >/dev/null || { say "the installed program wrote into its installation:"; diff "$tmp/before" "$tmp/after"; }

# Starts the installed program in $plant with "." first on PATH and waits for
# its console; once it has had $1 seconds to start its waiting synthesiser,
# writes that synthesiser's command line to $tmp/args (empty: none) and ends
# the program with SIGTERM.
synthesiser_of_installed() {
  (cd "$plant" && exec env -u XDG_RUNTIME_DIR -u QT_QPA_PLATFORM DISPLAY="$display" SDL_AUDIODRIVER=dummy \
     QT_QPA_PLATFORM=xcb HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/config" XDG_DATA_HOME="$tmp/data" \
     DBUS_SESSION_BUS_ADDRESS=disabled: PATH=".:/usr/bin:/bin" "$dest/usr/bin/VelodnaDar4" >"$tmp/out" 2>"$tmp/err") &
  pid=$!
  DISPLAY="$display" timeout 30 xdotool search --sync --name '^集中操作盤$' >/dev/null 2>&1 || say "no console window"
  args=""
  i=0
  while [ -z "$args" ] && [ $i -lt $(($1 * 10)) ]; do
    args="$(ps -o args= --ppid $pid | grep -- ' -m ' | head -n1)"
    sleep 0.1; i=$((i + 1))
  done
  kill -TERM $pid
  wait $pid; rc=$?
  [ "$rc" -eq 0 ] || { say "installed program ended by SIGTERM: exit status $rc"; tail -20 "$tmp/err"; }
  echo "$args" >"$tmp/args"
}
synth=""
for d in /usr/local/bin /usr/bin /bin; do
  [ -x "$d/open_jtalk" ] && { synth="$d/open_jtalk"; break; }
done
voices="$dest/usr/share/velodna/voices"
if [ -z "$display" ] || ! command -v xdotool >/dev/null 2>&1; then
  echo "no X server or xdotool: the installed copy's trusted places not checked"
elif [ -z "$synth" ] || [ ! -f /var/lib/mecab/dic/open-jtalk/naist-jdic/sys.dic ] || [ ! -f "$voices/mei_normal.htsvoice" ]; then
  echo "no synthesiser, dictionary or installed voice: the installed copy's trusted places not checked"
else
  plant="$tmp/plant"
  mkdir -p "$plant" "$tmp/data"
  printf '#!/bin/sh\ntouch "%s/ran"\nexec sleep 60\n' "$plant" >"$plant/open_jtalk"
  chmod +x "$plant/open_jtalk"
  synthesiser_of_installed 15
  args="$(cat "$tmp/args")"
  case "$args" in
    "$synth "*" -m $voices/mei_normal.htsvoice "*) ;;
    *) say "the installed copy's synthesiser: '$args', expected $synth with a voice from $voices" ;;
  esac
  [ ! -e "$plant/ran" ] || say "the synthesiser planted in the current folder ran"
  [ -f "$tmp/config/VelodnaDar4/VelodnaDar4.in4" ] || say "SIGTERM did not save the installed copy's settings"
  mv "$voices" "$tmp/voices-away"
  synthesiser_of_installed 3
  args="$(cat "$tmp/args")"
  [ -z "$args" ] || say "with its voices gone, the installed copy still synthesised: $args"
  mv "$tmp/voices-away" "$voices"
  [ ! -e "$plant/ran" ] || say "the synthesiser planted in the current folder ran"
fi
exit "$fail"
