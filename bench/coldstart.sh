#!/usr/bin/env bash
# Cold start-up of the program against a bare-window floor, each a fresh
# process, timed from outside: from just before the exec to the moment the
# process's first-frame line (VELODNA_EXIT_AFTER_FIRST_FRAME=1) is read, and
# its peak resident memory as the kernel reports it to the parent (wait4).
#
# Usage: bench/coldstart.sh [-n RUNS] [-g SECONDS] [BUILD_DIR]
#   RUNS       runs of each binary, alternating the two (default 20)
#   SECONDS    an idle pause before each run (default 0: one run straight after
#              the other). A user starts the program on a machine that has been
#              idle, and the scheduler places threads by how busy each processor
#              has lately been, so a pause of 0.2 s or more is nearer to that.
#   BUILD_DIR  the CMake build folder (default: build next to this script's folder)
# Uses $DISPLAY when set; otherwise starts its own Xvfb and stops it at the end.
# Not part of CTest: it takes about RUNS x (0.5 s + 2 x SECONDS).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
runs=20
gap=0
while [ $# -gt 0 ]; do
  case "$1" in
    -n) runs="$2"; shift 2 ;;
    -g) gap="$2"; shift 2 ;;
    *) break ;;
  esac
done
build="$(cd "${1:-$root/build}" && pwd)"
program="$build/VelodnaDar4"
floor="$build/bench/floor_window"
for f in "$program" "$floor"; do
  [ -x "$f" ] || { echo "coldstart: $f is missing; build first (tools/build.sh)" >&2; exit 1; }
done

tmp="$(mktemp -d)"
xvfb_pid=""
cleanup() {
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$tmp"
}
trap cleanup EXIT

if [ -z "${DISPLAY:-}" ]; then
  # Xvfb picks a free display number and writes it to the given descriptor.
  # Without -noreset it starts itself over each time its last client goes,
  # 30-40 ms of work that the next start would wait for at its connection,
  # in both programs alike; a desktop's server, always holding clients,
  # never does.
  exec 3<> "$tmp/displayfd" 
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 50); do [ -s "$tmp/displayfd" ] && break; sleep 0.1; done
  exec 3>&-
  [ -s "$tmp/displayfd" ] || { echo "coldstart: Xvfb did not start" >&2; exit 1; }
  export DISPLAY=":$(head -n1 "$tmp/displayfd")"
fi

# A first start: the program copied into an empty folder, so no settings file
# is found next to it, an empty configuration folder, no sound device.
mkdir -p "$tmp/app" "$tmp/config" "$tmp/run"
chmod 700 "$tmp/run"
cp "$program" "$tmp/app/VelodnaDar4"
# The sound module beside it, as installed; it is loaded after the first frame.
if [ -f "$build/VelodnaAudio.so" ]; then cp "$build/VelodnaAudio.so" "$tmp/app/"; fi
# The voices beside it too: a copy outside the build tree does not look in
# the source tree, and without a voice the tape (and its synthesiser) stays off.
if [ -d "$root/data/voices" ]; then mkdir -p "$tmp/app/data"; ln -s "$root/data/voices" "$tmp/app/data/voices"; fi
export XDG_CONFIG_HOME="$tmp/config" XDG_RUNTIME_DIR="$tmp/run" SDL_AUDIODRIVER=dummy QT_QPA_PLATFORM=xcb
unset VELODNA_EXIT_AFTER_FIRST_FRAME

count_linked() { ldd "$1" | grep -c '/'; }
echo "machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg) at start; display $DISPLAY; pause before each run: ${gap} s"
cpu_at_start="$(head -n1 /proc/stat)"
echo "linked shared libraries (ldd): program $(count_linked "$tmp/app/VelodnaDar4"), floor $(count_linked "$floor")"

cd "$tmp/app"
python3 - "$runs" "$tmp/app/VelodnaDar4" "$floor" "$tmp" "$gap" <<'PY'
import os, statistics, subprocess, sys, time

runs, program, floor, tmp = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
gap = float(sys.argv[5])
env = dict(os.environ, VELODNA_EXIT_AFTER_FIRST_FRAME="1")

def one(exe):
    if gap > 0:
        time.sleep(gap)
    t0 = time.monotonic_ns()
    p = subprocess.Popen([exe], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env)
    line = p.stdout.readline().decode()
    t1 = time.monotonic_ns()
    _, status, usage = os.wait4(p.pid, 0)
    p.returncode = os.waitstatus_to_exitcode(status)
    p.stdout.close()
    if p.returncode != 0 or not line.startswith("VELODNA_FIRST_FRAME"):
        sys.exit(f"coldstart: {exe} exited with {p.returncode}, printed {line!r}")
    fields = dict(kv.split("=") for kv in line.split()[1:])
    return {
        "ms": (t1 - t0) / 1e6,                                   # exec to the line read, outside
        "stamp_ms": (int(fields["monotonic_ns"]) - t0) / 1e6,    # exec to the frame, process's own clock
        "rss": usage.ru_maxrss / 1024,                           # MiB, from wait4
        "libs": int(fields["shared_libs"]),                      # mapped at the first frame
        # The window thread's time on a processor and runnable but kept
        # waiting for one; -1 from a build whose line lacks them.
        "run": float(fields.get("window_thread_run_ms", -1)),
        "wait": float(fields.get("window_thread_wait_ms", -1)),
    }

# One unmeasured run each, so both meet the same warm file cache.
one(program); one(floor)
res = {"program": [], "floor": []}
for i in range(runs):
    order = [("program", program), ("floor", floor)] if i % 2 == 0 else [("floor", floor), ("program", program)]
    for name, exe in order:
        res[name].append(one(exe))

def stat(name, key):
    v = [r[key] for r in res[name]]
    return statistics.median(v), min(v), max(v)

print(f"raw, {runs} runs each (exec to first-frame line, ms / peak RSS, MiB):")
for name in ("program", "floor"):
    print(f"  {name:8}" + " ".join(f"{r['ms']:.0f}/{r['rss']:.1f}" for r in res[name]))
print()
print(f"{'':34}{'program':>22}{'floor':>22}{'ratio':>8}")
for key, label, unit in (("ms", "exec to first-frame line read", "ms"),
                         ("stamp_ms", "exec to frame (process clock)", "ms"),
                         ("run", "window thread on a processor", "ms"),
                         ("wait", "window thread kept waiting", "ms"),
                         ("rss", "peak resident memory", "MiB"),
                         ("libs", "shared objects mapped at frame", "")):
    p, f = stat("program", key), stat("floor", key)
    fmt = lambda s: f"{s[0]:.1f} ({s[1]:.1f}-{s[2]:.1f})" if unit else f"{s[0]:.0f} ({s[1]:.0f}-{s[2]:.0f})"
    ratio = f"{p[0] / f[0]:>7.2f}x" if f[0] > 0 else f"{'-':>8}"
    print(f"{label + (' ' + unit if unit else ''):34}{fmt(p):>22}{fmt(f):>22}{ratio}")
print("median (min-max); ratio = program median / floor median")
left = [os.path.join(d, n) for d, _, names in os.walk(tmp) for n in names if n.endswith(".in4")]
if left:
    sys.exit(f"coldstart: a settings file was written: {left}")
PY
echo "load average $(cut -d' ' -f1-3 /proc/loadavg) at end"
# On a virtual machine, the time the host gave to others while this machine
# had work ("steal") stretches every figure and its spread; a quiet machine
# shows next to none.
printf '%s\n%s\n' "$cpu_at_start" "$(head -n1 /proc/stat)" | awk '
  { busy[NR] = $2 + $3 + $4 + $7 + $8; steal[NR] = $9 }
  END { b = busy[2] - busy[1]; st = steal[2] - steal[1]
        if (b + st > 0) printf "steal: %.0f%% of the busy time during the runs\n", 100 * st / (b + st) }'
