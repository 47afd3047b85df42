#!/usr/bin/env python3
"""A step through the session bus against the same step through the console.

Starts the real program (a copy in a fresh folder with a three-stop route 12,
its own X server and session bus, no accessibility bus) and loads route 12
with SetRoute. Then, alternating forward and back, it times:

  bus step:     Step(b) sent until its reply, and until its StopChanged;
  console step: the → or ← key sent to the console through the X server's
                test extension until StopChanged (the console's shortcut
                clicks データ送り / データ戻し, the same work);
  floor:        Ping(), the bare round trip of a method that does nothing,
                on the same bus and connection.

Usage: bench/dbus_step.py --exe build/VelodnaDar4 [-n 300]
Prints medians and 95th percentiles in milliseconds, and the ratios.
"""

import argparse
import ctypes
import os
import re
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "app"))
import atspi_end_to_end as base  # noqa: E402

NAME, PATH, IFACE = "org.velodna.Velodna", "/org/velodna/Velodna", "org.velodna.Velodna.Console"


class Bench(base.Run):
    def setup(self):
        exe = self.prepare_folder()
        self.start_x()
        p = self.procs.start("dbus-daemon", ["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                             env=self.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = base.read_line(p.stdout.fileno(), 30, "dbus-daemon")
        os.environ.clear()
        os.environ.update(self.env)
        from gi.repository import Gio, GLib
        self.Gio, self.GLib = Gio, GLib
        self.conn = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        self.ctx = GLib.MainContext.default()
        self.signal_at = None
        self.conn.signal_subscribe(NAME, IFACE, "StopChanged", PATH, None, Gio.DBusSignalFlags.NONE,
                                   lambda *a: setattr(self, "signal_at", time.perf_counter()))
        env = dict(self.env, SDL_AUDIODRIVER="dummy", QT_QPA_PLATFORM="xcb")
        log = open(os.path.join(self.logs, "program.log"), "wb")
        self.app_proc = self.procs.start(base.APP_NAME, [exe], cwd=self.tmp, env=env, stdout=log, stderr=log)
        deadline = time.monotonic() + 30
        while True:
            try:
                self.call("Ping")
                break
            except GLib.Error:
                if time.monotonic() > deadline:
                    raise base.Failure("the program did not take its name within 30 s")
                time.sleep(0.1)
        self.call("SetRoute", GLib.Variant("(ss)", ("12", "1")))

    def call(self, method, params=None):
        return self.conn.call_sync(NAME, PATH, IFACE, method, params, None, self.Gio.DBusCallFlags.NONE,
                                   20000, None)

    def wait_signal(self):
        deadline = time.monotonic() + 10
        while self.signal_at is None:
            self.ctx.iteration(False)
            if time.monotonic() > deadline:
                raise base.Failure("no StopChanged within 10 s")

    def bus_step(self, forward):
        self.ctx.iteration(False)
        self.signal_at = None
        done = []
        sent = time.perf_counter()

        def replied(conn, res, *user):
            done.append(time.perf_counter())
            try:
                conn.call_finish(res)
            except Exception as e:
                print("Step refused:", e, flush=True)

        self.conn.call(NAME, PATH, IFACE, "Step", self.GLib.Variant("(b)", (forward,)), None,
                       self.Gio.DBusCallFlags.NONE, 20000, None, replied)
        deadline = time.monotonic() + 10
        while not done or self.signal_at is None:
            self.ctx.iteration(False)
            if time.monotonic() > deadline:
                raise base.Failure(f"Step: reply {bool(done)}, StopChanged {self.signal_at is not None}, "
                                   f"stop {self.call('State').unpack()[0]['stop']}")
        return done[0] - sent, self.signal_at - sent

    def key_setup(self):
        x = base.xlib()
        self.x = x
        xtst = ctypes.CDLL("libXtst.so.6")
        xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.xtst = xtst
        x.XFlush.argtypes = [ctypes.c_void_p]
        x.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x.XKeysymToKeycode.restype = ctypes.c_ubyte
        x.XSetInputFocus.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_ulong]
        self.dpy = x.XOpenDisplay(self.display.encode())
        console = base.visible_window(self.display, f"^{re.escape(base.CONSOLE_TITLE)}$")
        x.XSetInputFocus(self.dpy, console, 1, 0)  # RevertToPointerRoot, CurrentTime
        x.XSync(self.dpy, 0)
        time.sleep(0.5)
        self.keys = {True: x.XKeysymToKeycode(self.dpy, 0xFF53), False: x.XKeysymToKeycode(self.dpy, 0xFF51)}

    def key_step(self, forward):
        self.ctx.iteration(False)
        self.signal_at = None
        code = self.keys[forward]
        sent = time.perf_counter()
        self.xtst.XTestFakeKeyEvent(self.dpy, code, 1, 0)
        self.xtst.XTestFakeKeyEvent(self.dpy, code, 0, 0)
        self.x.XFlush(self.dpy)
        self.wait_signal()
        return self.signal_at - sent

    def ping(self):
        sent = time.perf_counter()
        self.call("Ping")
        return time.perf_counter() - sent


def summary(name, xs):
    xs = sorted(xs)
    med = statistics.median(xs)
    p95 = xs[int(len(xs) * 0.95) - 1]
    print(f"{name:<28} median {med * 1000:7.3f} ms   p95 {p95 * 1000:7.3f} ms")
    return med


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--exe", required=True)
    p.add_argument("-n", type=int, default=300)
    args = p.parse_args()
    args.display_clear = args.second_start = args.synchronous_sound = False
    args.screenshots = args.in4tool = None
    b = Bench(args)
    try:
        b.setup()
        b.key_setup()
        ret, sig, key, ping = [], [], [], []
        # Interleaved, so a slower moment of the shared machine falls on all
        # of them alike; the first round of each warms up.
        for i in range(args.n + 1):
            # Between stops 1 and 2, each way taken by both alike.
            if i % 2 == 0:
                r, s = b.bus_step(True)
                k = b.key_step(False)
            else:
                k = b.key_step(True)
                r, s = b.bus_step(False)
            g = b.ping()
            if i:
                ret.append(r)
                sig.append(s)
                key.append(k)
                ping.append(g)
        print(f"{args.n} rounds, load {os.getloadavg()[0]:.1f}")
        r = summary("bus step: reply", ret)
        s = summary("bus step: StopChanged", sig)
        k = summary("console step: StopChanged", key)
        g = summary("floor: Ping round trip", ping)
        print(f"bus step reply   - console step: {(r - k) * 1000:+.3f} ms ({r / k:.2f}x); {r / g:.1f}x the floor")
        print(f"bus step signal  - console step: {(s - k) * 1000:+.3f} ms ({s / k:.2f}x); {s / g:.1f}x the floor")
        print(f"console step: {k / g:.1f}x the floor")
        return 0
    except base.Failure as e:
        print(f"FAIL: {e}")
        return 1
    finally:
        b.procs.stop_all()
        if b.top:
            base.shutil.rmtree(b.top, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
