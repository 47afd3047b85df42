#!/usr/bin/env python3
"""Drives the real VelodnaDar4 executable through its session-bus interface.

The program runs as atspi_end_to_end.py starts it: a copy in a fresh folder
with the fare file 12.hy3, on its own X server, session bus and accessibility
bus. Route 12 is loaded and stepped through the session bus, and the fares
the program reports are compared with what its cells read on the
accessibility bus. Every refusal is checked by its error name, the signals by
what they carry, and a click on the console must raise StopChanged too.

Usage: dbus_end_to_end.py --exe PATH
Exit status: 0 passed, 1 failed, 77 skipped (no accessibility bus).
"""

import argparse
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import atspi_end_to_end as base  # noqa: E402

NAME = "org.velodna.Velodna"
PATH = "/org/velodna/Velodna"
IFACE = "org.velodna.Velodna.Console"
ERROR = "org.velodna.Velodna.Error."
# What the console's box says of a route without a fare file.
NO_FARE_FILE = "指定した系統のデータがありません..."
CELLS = range(1, base.CELL_COUNT + 1)


def want_fares(stop):
    return [base.shown(stop, i) for i in CELLS]


class Service:
    """Calls and signals of the program's interface, through GDBus."""

    def __init__(self):
        from gi.repository import Gio, GLib
        self.Gio, self.GLib = Gio, GLib
        self.conn = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        self.signals = []
        for member in ("StopChanged", "RouteLoaded"):
            self.conn.signal_subscribe(NAME, IFACE, member, PATH, None, Gio.DBusSignalFlags.NONE,
                                       self._on_signal)

    def _on_signal(self, conn, sender, path, iface, member, params):
        self.signals.append((member, params.unpack()[0]))

    def owner_pid(self, timeout=30):
        deadline = time.monotonic() + timeout
        while True:
            try:
                owner = self.dbus("GetNameOwner", "(s)", NAME)
                return self.dbus("GetConnectionUnixProcessID", "(s)", owner)
            except self.GLib.Error:
                if time.monotonic() > deadline:
                    raise base.Failure(f"{NAME} did not appear on the session bus within {timeout} s")
                time.sleep(0.1)

    def dbus(self, method, signature, *args):
        return self.conn.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                   method, self.GLib.Variant(signature, args), None,
                                   self.Gio.DBusCallFlags.NONE, 5000, None).unpack()[0]

    def call(self, method, signature=None, *args):
        """The method's result; a refusal raises Refused."""
        params = self.GLib.Variant(signature, args) if signature else None
        try:
            reply = self.conn.call_sync(NAME, PATH, IFACE, method, params, None, self.Gio.DBusCallFlags.NONE,
                                        20000, None)
        except self.GLib.Error as e:
            name = self.Gio.DBusError.get_remote_error(e)
            raise Refused(name, e.message.split(f"{name}: ", 1)[-1])
        self.pump()
        return reply.unpack()

    def state(self):
        return self.call("State")[0]

    def pump(self):
        ctx = self.GLib.MainContext.default()
        while ctx.iteration(False):
            pass

    def wait_signal(self, member, timeout=10):
        deadline = time.monotonic() + timeout
        while True:
            self.pump()
            for i, (m, st) in enumerate(self.signals):
                if m == member:
                    del self.signals[: i + 1]
                    return st
            if time.monotonic() > deadline:
                raise base.Failure(f"no {member} within {timeout} s (got {[m for m, _ in self.signals]})")
            time.sleep(0.02)


class Refused(Exception):
    def __init__(self, name, text):
        super().__init__(f"{name}: {text}")
        self.name, self.text = name, text


class DbusRun(base.Run):
    def expect_refusal(self, error, method, signature=None, *args):
        try:
            self.svc.call(method, signature, *args)
        except Refused as r:
            if r.name != ERROR + error:
                raise base.Failure(f"{method}{args} refused with {r.name}, not {ERROR + error}")
            if not r.text:
                raise base.Failure(f"{method}{args}: {r.name} without a message")
            self.ok(f"{method}{args}: {error} ({r.text})")
            return r.text
        raise base.Failure(f"{method}{args} was not refused (want {error})")

    def check_state(self, st, stop, what):
        if st["stop"] != stop or st["stopIndex"] != stop or st["stopCount"] != len(base.STOPS):
            raise base.Failure(f"{what}: stop {st['stop']} ({st['stopIndex']}/{st['stopCount']}), want {stop}")
        if st["stopName"] != base.STOPS[stop - 1] or st["route"] != "12" or st["section"] != 1:
            raise base.Failure(f"{what}: {st['route']}-{st['section']} {st['stopName']!r}")
        if list(st["fares"]) != want_fares(stop):
            raise base.Failure(f"{what}: fares {list(st['fares'])[:6]}…, want {want_fares(stop)[:6]}…")

    def same_as_cells(self, st, stop):
        """The fares reported equal what the cells read on the accessibility bus."""
        self.wait_for_stop(stop, timeout=10)
        cells = self.read_cells()
        if [cells[i] for i in CELLS] != list(st["fares"]):
            raise base.Failure("the fares State() reports differ from the cells on the accessibility bus")
        self.ok(f"stop {stop}: the 70 fares match the cells on the accessibility bus")

    def another_copy(self, exe):
        self.step("a copy with a settings file of its own leaves the name to the first")
        other = os.path.join(self.top, "other")
        os.mkdir(other)
        base.shutil.copy2(exe, other)
        module = os.path.join(os.path.dirname(exe), "VelodnaAudio.so")
        if os.path.exists(module):
            base.shutil.copy2(module, other)
        log_path = os.path.join(self.logs, "other.log")
        with open(log_path, "wb") as log:
            proc = self.procs.start("other", [os.path.join(other, base.APP_NAME)], cwd=other,
                                    env=dict(self.env, SDL_AUDIODRIVER="dummy", QT_QPA_PLATFORM="xcb", LC_ALL="C", LANGUAGE=""),
                                    stdout=log, stderr=log)
        deadline = time.monotonic() + 30
        while "Not offered on the session bus" not in open(log_path, errors="replace").read():
            if proc.poll() is not None or time.monotonic() > deadline:
                raise base.Failure("the other copy did not say it leaves the name: "
                                   + open(log_path, errors="replace").read()[-500:])
            time.sleep(0.1)
        if self.svc.owner_pid() != self.app_proc.pid:
            raise base.Failure("the other copy took the name over")
        self.procs.stop(proc)
        self.ok("it says so on its terminal; the name stays with the first program")

    def refusals_before_a_route(self):
        self.step("before a route: refusals and argument checks")
        for error, method, sig, args in (
                ("NoRoute", "Step", "(b)", (True,)),
                ("NoRoute", "SetDisplayClear", "(b)", (True,)),
                ("NoRoute", "Tape", "(s)", ("next",)),
                ("InvalidArgument", "SetRoute", "(ss)", ("1a", "1")),
                ("InvalidArgument", "SetRoute", "(ss)", ("/etc", "")),
                ("InvalidArgument", "SetRoute", "(ss)", ("123456", "1")),
                ("InvalidArgument", "SetRoute", "(ss)", ("12", "1234")),
                ("InvalidArgument", "SetRoute", "(ss)", ("", "1")),
                ("InvalidArgument", "Tape", "(s)", ("rewind",)),
                ("InvalidArgument", "SetBacklight", "(s)", ("on3",))):
            self.expect_refusal(error, method, sig, *args)
        st = self.svc.state()
        if st["routeLoaded"] or st["stop"] != 0:
            raise base.Failure(f"State() before a route: {st}")
        self.svc.call("Ping")
        self.ok("State() says no route; Ping answers")

    def route_that_does_not_load(self):
        self.step("SetRoute 99: no such fare file, refused with the console's message and no box")
        text = self.expect_refusal("RouteNotLoaded", "SetRoute", "(ss)", "99", "1")
        if text != NO_FARE_FILE:
            raise base.Failure(f"the refusal reads {text!r}, not the console's {NO_FARE_FILE!r}")
        time.sleep(0.5)
        self.no_message_box("after a route that did not load")
        if self.svc.signals:
            raise base.Failure(f"signals after a refused route: {self.svc.signals}")
        self.ok("no message box, no signal")

    def load_route(self):
        self.step("SetRoute 12 1: returns after the lamp test with RouteLoaded")
        self.find_cells()
        called = time.monotonic()
        self.svc.call("SetRoute", "(ss)", "12", "1")
        took = time.monotonic() - called
        if took < base.LAMP_TEST_S - 0.2:
            raise base.Failure(f"SetRoute returned after {took:.1f} s, before the lamp test ended")
        self.check_state(self.svc.wait_signal("RouteLoaded"), 1, "RouteLoaded")
        st = self.svc.state()
        self.check_state(st, 1, "State()")
        self.ok(f"returned after {took:.1f} s")
        self.same_as_cells(st, 1)
        # The keypad follows the call as it follows typing.
        self.bus.find(self.console, self.a.ROLE_LABEL, "系統番号 12", what="keypad display 系統番号 12")
        self.bus.find(self.console, self.a.ROLE_LABEL, "区間番号 1", what="keypad display 区間番号 1")
        self.ok("the keypad display shows 12-1")

    def stepping(self):
        self.step("Step forward to the end of the route and back")
        for stop, forward in ((2, True), (3, True), (2, False)):
            self.svc.call("Step", "(b)", forward)
            self.check_state(self.svc.wait_signal("StopChanged"), stop, f"StopChanged to stop {stop}")
            self.same_as_cells(self.svc.state(), stop)
        self.svc.call("Step", "(b)", False)
        self.svc.call("Step", "(b)", True)
        self.svc.wait_signal("StopChanged")
        self.svc.wait_signal("StopChanged")
        self.svc.call("Step", "(b)", True)  # 3, the last stop
        self.svc.wait_signal("StopChanged")
        self.svc.call("Step", "(b)", True)  # past the end: nothing
        time.sleep(0.3)
        self.svc.pump()
        if self.svc.signals:
            raise base.Failure(f"a step past the end raised {[m for m, _ in self.svc.signals]}")
        self.check_state(self.svc.state(), 3, "past the end")
        self.ok("a step past the end changes nothing and raises nothing")

    def switches(self):
        self.step("late-night fares, the backlight and display clear")
        self.svc.call("SetLateNight", "(b)", True)
        if not self.svc.state()["lateNight"]:
            raise base.Failure("SetLateNight(true) did not switch the late-night fares on")
        check2 = self.bus.find(self.console, self.a.ROLE_CHECK_BOX, "深夜料金", what="深夜料金")
        if self.a.STATE_CHECKED not in check2.getState().getStates():
            raise base.Failure("深夜料金 does not read checked after SetLateNight(true)")
        self.svc.call("SetLateNight", "(b)", False)
        self.svc.call("SetBacklight", "(s)", "on2")
        on2 = self.bus.find(self.console, (self.a.ROLE_PUSH_BUTTON, self.a.ROLE_TOGGLE_BUTTON, self.a.ROLE_RADIO_BUTTON, self.a.ROLE_CHECK_BOX),
                            "ON2", what="ON2")
        if self.a.STATE_CHECKED not in on2.getState().getStates():
            raise base.Failure("ON2 does not read checked after SetBacklight(on2)")
        self.svc.call("SetBacklight", "(s)", "off")
        self.ok("深夜料金 and ON2 follow the calls")
        self.svc.call("SetDisplayClear", "(b)", True)
        st = self.svc.wait_signal("StopChanged")
        if not st["displayClear"] or any(st["fares"]):
            raise base.Failure("StopChanged after SetDisplayClear(true) does not read a blank, cleared panel")
        self.wait_for_blank(timeout=10)
        for method, sig, args in (("Step", "(b)", (True,)), ("SetRoute", "(ss)", ("12", "1")), ("Reset", None, ()),
                                  ("SetLateNight", "(b)", (True,)), ("Tape", "(s)", ("next",))):
            self.expect_refusal("DisplayClear", method, sig, *args)
        self.svc.call("SetDisplayClear", "(b)", False)
        st = self.svc.wait_signal("StopChanged")
        if st["displayClear"]:
            raise base.Failure("StopChanged after SetDisplayClear(false) still reads cleared")
        self.check_state(st, 3, "display clear off")
        self.same_as_cells(st, 3)

    def dialog_open(self):
        self.step("open 設定...: calls are refused while the dialog is open")
        self.bus.press(self.button(self.console, "設定..."))
        dialog = self.bus.find(self.app, (self.a.ROLE_DIALOG, self.a.ROLE_FRAME, self.a.ROLE_WINDOW),
                               base.OPTIONS_TITLE, timeout=15, what="options dialog")
        for method, sig, args in (("Step", "(b)", (False,)), ("SetBacklight", "(s)", ("on1",))):
            self.expect_refusal("DialogOpen", method, sig, *args)
        self.bus.press(self.button(dialog, "OK"))
        deadline = time.monotonic() + 10
        while True:
            try:
                self.svc.call("Ping")
                self.svc.call("SetBacklight", "(s)", "off")
                break
            except Refused:
                if time.monotonic() > deadline:
                    raise base.Failure("calls still refused 10 s after the dialog's OK")
                time.sleep(0.2)
        self.ok("taken again once the dialog is closed")

    def console_click(self):
        self.step("press データ戻し on the console: StopChanged follows the operator")
        self.svc.signals.clear()
        self.bus.press(self.button(self.console, "データ戻し"))
        self.check_state(self.svc.wait_signal("StopChanged"), 2, "StopChanged after a click")
        self.step("press リセット on the keypad: RouteLoaded follows the operator")
        keypad = self.button(self.console, "系統").parent
        self.bus.press(self.button(keypad, "リセット"))
        # Made during the lamp test, the step waits for the reset's end.
        self.svc.call("Step", "(b)", True)
        self.check_state(self.svc.wait_signal("RouteLoaded", timeout=20), 1, "RouteLoaded after a click")
        self.check_state(self.svc.wait_signal("StopChanged"), 2, "a step made during the lamp test")
        self.ok("both signals raised by the console's own buttons; a step made meanwhile came after the reset")

    def velodnactl_drives_the_route(self, ctl):
        self.step("velodnactl sets route 12, runs it to its end and its watch follows")
        import json
        import subprocess
        watch = subprocess.Popen([ctl, "watch"], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        try:
            time.sleep(0.5)
            for args in (["route", "12", "1"], ["run", "--interval", "0.05"]):
                done = subprocess.run([ctl] + args, capture_output=True, text=True, timeout=60)
                if done.returncode != 0:
                    raise base.Failure(f"velodnactl {' '.join(args)} ended with {done.returncode}: "
                                       f"{done.stdout}{done.stderr}")
                self.svc.pump()
            done = subprocess.run([ctl, "state", "--json"], capture_output=True, text=True, timeout=30)
            st = json.loads(done.stdout)
            count = st.get("stopCount", 0)
            if count < 2 or st.get("stopIndex") != count:
                raise base.Failure(f"velodnactl state after the run: {done.stdout}")
            self.same_as_cells(self.svc.state(), count)
        finally:
            time.sleep(0.3)
            watch.terminate()
            out, _ = watch.communicate(timeout=10)
        lines = out.splitlines()
        loaded = sum(1 for l in lines if l.startswith("RouteLoaded"))
        changed = sum(1 for l in lines if l.startswith("StopChanged"))
        if loaded != 1 or changed != count - 1:
            raise base.Failure(f"watch printed {loaded} RouteLoaded and {changed} StopChanged lines:\n{out}")
        self.ok(f"{count} stops driven by velodnactl; its watch printed each change; the cells show the last")

    def run(self):
        launcher = base.find_bus_launcher()
        if not all((base.importlib.util.find_spec("pyatspi"), launcher, base.shutil.which("dbus-daemon"))):
            base.say("SKIP: no accessibility bus on this machine (tools/setup.sh installs it)")
            return base.SKIP
        try:
            exe = self.prepare_folder()
            self.start_x()
            self.start_buses(launcher)
            import pyatspi
            from gi.repository import Atspi
            Atspi.set_timeout(15000, 60000)
            self.a = pyatspi
            self.bus = base.Bus(pyatspi)
            self.svc = Service()
            self.app_proc = self.start_program(exe)
            self.app = self.find_application()
            self.windows()
            self.step("the program takes its name on the session bus")
            pid = self.svc.owner_pid()
            if pid != self.app_proc.pid:
                raise base.Failure(f"{NAME} is held by pid {pid}, not by the program ({self.app_proc.pid})")
            self.ok(f"{NAME} held by pid {pid}")
            self.another_copy(exe)
            self.refusals_before_a_route()
            self.route_that_does_not_load()
            self.load_route()
            self.stepping()
            self.switches()
            self.dialog_open()
            self.console_click()
            if self.args.ctl:
                self.velodnactl_drives_the_route(self.args.ctl)
            self.close_program()
            base.say(f"PASS in {time.monotonic() - self.started:.1f} s")
            return 0
        except Exception as e:
            base.say(f"FAIL at step {self.step_no}: {e}")
            if not isinstance(e, base.Failure):
                base.traceback.print_exc()
            log = os.path.join(self.logs or "", "program.log")
            if self.logs and os.path.exists(log):
                with open(log, errors="replace") as f:
                    base.say("program.log:\n" + f.read()[-4000:])
            return 1
        finally:
            self.procs.stop_all()
            if self.top and not os.environ.get("VELODNA_KEEP_TEST_DIR"):
                base.shutil.rmtree(self.top, ignore_errors=True)


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--exe", required=True)
    p.add_argument("--ctl", help="velodnactl, to drive the program with it too")
    args = p.parse_args()
    args.display_clear = args.second_start = args.synchronous_sound = False
    args.screenshots = args.in4tool = None
    if not os.access(args.exe, os.X_OK):
        base.say(f"FAIL: {args.exe} is not an executable")
        return 1
    return DbusRun(args).run()


if __name__ == "__main__":
    sys.exit(main())
