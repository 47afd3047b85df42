#!/usr/bin/env bash
# CPU of a long stop name scrolling with no pause, measured from outside the
# process and including the X server's share: each of scroll_window (the
# stop-name control) and floor_scroll (a bare pre-drawn strip scrolled at the
# same speed) runs alone against its own Xvfb, and the utime+stime of both
# the process and the Xvfb (/proc/PID/stat) are read over SECONDS of wall
# time after a one-second settle.
#
# Usage: bench/scrollcpu.sh [-n RUNS] [-s SECONDS] [-v SPEED] [-b BEFORE] [BUILD_DIR]
#   RUNS     runs of each binary, alternating the two (default 3)
#   SECONDS  measured wall time of a run (default 10)
#   SPEED    the control's Speed, pixels per 200 ms (default 20, the demo's)
#   BEFORE   another build of scroll_window, such as one built from an
#            earlier commit, measured in the same runs as a third column
# Not part of CTest: it takes about 2 x RUNS x (SECONDS + 2) s.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
runs=3 seconds=10 speed=20 before=""
while getopts "n:s:v:b:" o; do
  case "$o" in
    n) runs="$OPTARG" ;; s) seconds="$OPTARG" ;; v) speed="$OPTARG" ;; b) before="$OPTARG" ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
build="$(cd "${1:-$root/build}" && pwd)"
program="$build/bench/scroll_window"
floor="$build/bench/floor_scroll"
for f in "$program" "$floor" ${before:+"$before"}; do
  [ -x "$f" ] || { echo "scrollcpu: $f is missing; build first (tools/build.sh)" >&2; exit 1; }
done
echo "machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg) at start"
echo "Speed $speed, no pause; $runs runs of $seconds s each${before:+; before: $before}"

python3 - "$runs" "$seconds" "$speed" "$program" "$floor" "$before" <<'PY'
import os, shutil, socket, statistics, subprocess, sys, tempfile, time

runs, seconds, speed, program, floor, before = (int(sys.argv[1]), float(sys.argv[2]), sys.argv[3], sys.argv[4],
                                                sys.argv[5], sys.argv[6])
tick = os.sysconf("SC_CLK_TCK")

def cpu(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / tick   # utime + stime

def stop(p):
    p.terminate()
    try:
        p.wait(5)
    except subprocess.TimeoutExpired:
        p.kill()
        p.wait()

def one(argv):
    # A fresh Xvfb for every run, on a display number nobody holds.
    xlog = tempfile.TemporaryFile("w+")
    display = next(str(n) for n in range(100 + os.getpid() % 400, 1000)
                   if not os.path.exists(f"/tmp/.X{n}-lock") and not os.path.exists(f"/tmp/.X11-unix/X{n}"))
    xvfb = subprocess.Popen(["Xvfb", ":" + display, "-screen", "0", "1280x800x24", "-nolisten", "tcp", "-noreset"],
                            stdout=subprocess.DEVNULL, stderr=xlog)
    # Wait until the display takes connections.
    for _ in range(50):
        try:
            with socket.socket(socket.AF_UNIX) as s:
                s.connect(f"/tmp/.X11-unix/X{display}")
            break
        except OSError:
            if xvfb.poll() is not None:
                xlog.seek(0)
                sys.exit(f"scrollcpu: Xvfb :{display} did not start: {xlog.read()[-2000:]}")
            time.sleep(0.1)
    tmp = tempfile.mkdtemp()
    env = dict(os.environ, DISPLAY=":" + display, QT_QPA_PLATFORM="xcb", XDG_RUNTIME_DIR=tmp)
    log = open(os.path.join(tmp, "log"), "w+")
    p = subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL, stderr=log)
    try:
        time.sleep(1.0)
        if p.poll() is not None:
            log.seek(0)
            xlog.seek(0)
            sys.exit(f"scrollcpu: {argv[0]} exited with {p.returncode}: {log.read()[-2000:]}\nXvfb: {xlog.read()[-2000:]}")
        t0, c0, x0 = time.monotonic(), cpu(p.pid), cpu(xvfb.pid)
        time.sleep(seconds)
        t1, c1, x1 = time.monotonic(), cpu(p.pid), cpu(xvfb.pid)
    finally:
        stop(p)
        stop(xvfb)
        log.close()
        shutil.rmtree(tmp)
    wall = t1 - t0
    return {"proc": 100 * (c1 - c0) / wall, "x": 100 * (x1 - x0) / wall}

names = ["program", "floor"] + (["before"] if before else [])
argvs = {"program": [program, speed, "0"], "floor": [floor, speed], "before": [before, speed, "0"]}
res = {name: [] for name in names}
for i in range(runs):
    # Each binary takes each place in the order in turn.
    for name in names[i % len(names):] + names[:i % len(names)]:
        res[name].append(one(argvs[name]))

print("raw, % of one core (process + Xvfb):")
for name in names:
    print(f"  {name:8}" + "  ".join(f"{r['proc']:.2f}+{r['x']:.2f}" for r in res[name]))
print()
print(f"{'':18}" + "".join(f"{n:>10}{'/floor':>8}" for n in names if n != "floor") + f"{'floor':>10}")
for key, label in (("proc", "process"), ("x", "Xvfb"), ("sum", "process + Xvfb")):
    def med(name):
        v = [r["proc"] + r["x"] if key == "sum" else r[key] for r in res[name]]
        return statistics.median(v)
    f = med("floor")
    line = f"{label + ' %':18}"
    for n in names:
        if n != "floor":
            line += f"{med(n):10.2f}" + (f"{med(n) / f:7.2f}x" if f > 0 else "       -")
    print(line + f"{f:10.2f}")
print("median of the runs, % of one core; /floor = that binary's median over the floor's")
PY
echo "load average $(cut -d' ' -f1-3 /proc/loadavg) at end"
