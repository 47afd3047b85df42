#!/usr/bin/env python3
"""Drives the real VelodnaDar4 executable through the accessibility bus.

The program runs as a user would start it: a copy of the executable in a
fresh folder that also holds the route's fare file, on its own X server, with
its own session bus and accessibility bus. Every control is found and pressed
by its accessible name and role, the way a screen reader does; the fares are
read back from the cells' accessible names. The console is then closed through
the window system and the exit question answered, and the settings file must
appear beside the copy.

Usage: atspi_end_to_end.py --exe PATH [--display-clear | --second-start |
                           --synchronous-sound --in4tool PATH] [--screenshots DIR]

Without an option: route entry, reset, stepping, the options dialog, the
windows' roles and the exit. With --display-clear: route entry, reset, the
display clear toggled on and off the way a screen reader toggles, and the exit.
With --synchronous-sound: a settings file (written with in4tool) makes the
step sound a 4 s tone played synchronously; while it plays, the windows must
answer the window system's pings within 100 ms, and the next stop's fares must
come only after the sound.
With --second-start: a second copy started on the same settings file says so,
brings the first one's console to the front, ends having written nothing, and
the first one then exits as usual.

Exit status: 0 passed, 1 failed, 77 skipped (the machine has no accessibility
bus: pyatspi, at-spi-bus-launcher or dbus-daemon missing).
"""

import argparse
import ctypes
import ctypes.util
import importlib.util
import os
import re
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import traceback

SKIP = 77

APP_NAME = "VelodnaDar4"
CONSOLE_TITLE = "集中操作盤"
PANEL_TITLE_PREFIX = "Velodna - 型番:"
OPTIONS_TITLE = "オプション"
QUIT_TITLE = "Velodnaの終了確認"
QUIT_TEXT = "Velodnaを終了しますか？"
ALREADY_RUNNING_TEXT = "Velodnaはすでに起動しています。"
EXIT_ALREADY_RUNNING = 3
CELL_DESCRIPTION = re.compile(r"^運賃表示 (\d+)$")
CELL_COUNT = 70
LAMP_TEST_S = 3.0
STEP_SOUND_S = 4.0
# How long a window may take to answer the window system while a synchronous
# sound plays.
ANSWER_WITHIN_S = 0.1

# Three stops. At stop k ticket i pays 100 * k + i for i <= k, ticket k + 1
# pays 0 (a blank cell) and every later ticket is not yet issued (-1).
STOPS = ["駅前", "市役所前", "終点"]


def fare(stop, ticket):
    if ticket <= stop:
        return 100 * stop + ticket
    if ticket == stop + 1:
        return 0
    return -1


def shown(stop, ticket):
    """What a cell shows for fare(stop, ticket) with the default cell settings."""
    v = fare(stop, ticket)
    return "" if v == 0 else str(v)


def fare_file():
    b = struct.pack("<h", len(STOPS))
    for k, name in enumerate(STOPS, start=1):
        raw = name.encode("cp932")
        b += struct.pack("<H", len(raw)) + raw + struct.pack("<h", k)
        b += struct.pack("<150h", *[fare(k, i) if i <= CELL_COUNT else -1 for i in range(1, 151)])
    return b


class Failure(Exception):
    pass


def say(msg):
    print(msg, flush=True)


# ---------------------------------------------------------------- processes

class Processes:
    """Every process the test starts, each in its own process group, so that a
    stop also reaches what it started in turn (the accessibility bus daemon,
    the registry)."""

    def __init__(self):
        self.procs = []

    def start(self, name, argv, **kw):
        p = subprocess.Popen(argv, start_new_session=True, **kw)
        self.procs.append((name, p))
        return p

    def stop_all(self):
        for name, p in reversed(self.procs):
            self._stop(p)
        self.procs.clear()

    def stop(self, proc):
        self._stop(proc)
        self.procs = [(n, p) for n, p in self.procs if p is not proc]

    @staticmethod
    def _stop(p):
        for sig, wait in ((signal.SIGTERM, 5), (signal.SIGKILL, 5)):
            try:
                os.killpg(p.pid, sig)
            except ProcessLookupError:
                pass
            try:
                p.wait(timeout=wait)
                # The leader is gone; make sure nothing else in its group stays.
                try:
                    os.killpg(p.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
                return
            except subprocess.TimeoutExpired:
                continue


def read_line(fd, timeout, what):
    deadline = time.monotonic() + timeout
    data = b""
    while b"\n" not in data:
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([fd], [], [], left)[0]:
            raise Failure(f"{what}: no answer within {timeout} s")
        chunk = os.read(fd, 256)
        if not chunk:
            raise Failure(f"{what}: closed without an answer")
        data += chunk
    return data.split(b"\n", 1)[0].decode().strip()


def find_bus_launcher():
    for d in ("/usr/libexec", "/usr/lib/at-spi2-core", "/usr/lib/at-spi2", "/usr/lib/x86_64-linux-gnu/at-spi2-core"):
        p = os.path.join(d, "at-spi-bus-launcher")
        if os.access(p, os.X_OK):
            return p
    return shutil.which("at-spi-bus-launcher")


# ------------------------------------------------------------ window close

class XClientMessageData(ctypes.Union):
    _fields_ = [("b", ctypes.c_char * 20), ("s", ctypes.c_short * 10), ("l", ctypes.c_long * 5)]


class XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", XClientMessageData)]


class XEvent(ctypes.Union):
    _fields_ = [("xclient", XClientMessageEvent), ("pad", ctypes.c_long * 24)]


def xlib():
    x = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XInternAtom.restype = ctypes.c_ulong
    x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(XEvent)]
    x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x.XCloseDisplay.argtypes = [ctypes.c_void_p]
    x.XDefaultRootWindow.restype = ctypes.c_ulong
    x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                             ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                             ctypes.POINTER(ctypes.c_uint)]
    x.XFree.argtypes = [ctypes.c_void_p]
    return x


def stacking_order(display):
    """The top-level X windows from bottom to top. There is no window manager,
    so the program's windows are the root window's own children."""
    x = xlib()
    dpy = x.XOpenDisplay(display.encode())
    if not dpy:
        raise Failure(f"cannot open X display {display}")
    try:
        root_ret, parent = ctypes.c_ulong(), ctypes.c_ulong()
        children = ctypes.POINTER(ctypes.c_ulong)()
        count = ctypes.c_uint()
        if not x.XQueryTree(dpy, x.XDefaultRootWindow(dpy), ctypes.byref(root_ret), ctypes.byref(parent),
                            ctypes.byref(children), ctypes.byref(count)):
            raise Failure("XQueryTree failed")
        order = [children[i] for i in range(count.value)]
        if children:
            x.XFree(children)
        return order
    finally:
        x.XCloseDisplay(dpy)


def visible_window(display, title_pattern):
    out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", title_pattern],
                         env=dict(os.environ, DISPLAY=display), capture_output=True, text=True, timeout=10)
    ids = [int(x) for x in out.stdout.split()]
    if len(ids) != 1:
        raise Failure(f"{len(ids)} visible X windows match {title_pattern!r}, not one")
    return ids[0]


def display_answers(display):
    x = xlib()
    dpy = x.XOpenDisplay(display.encode())
    if not dpy:
        return False
    x.XCloseDisplay(dpy)
    return True


def request_close(display, title):
    """Asks the window titled `title` to close, as a window manager's close box
    does: a WM_DELETE_WINDOW message. There is no window manager on the test's
    X server, so nothing would turn a _NET_CLOSE_WINDOW request (wmctrl -c) or
    Alt+F4 into that message, and destroying the window (xdotool windowclose)
    is not a close request at all."""
    out = subprocess.run(["xdotool", "search", "--name", f"^{re.escape(title)}$"],
                         env=dict(os.environ, DISPLAY=display), capture_output=True, text=True, timeout=10)
    ids = [int(x) for x in out.stdout.split()]
    if not ids:
        raise Failure(f"no X window titled {title!r}")
    x = xlib()
    dpy = x.XOpenDisplay(display.encode())
    if not dpy:
        raise Failure(f"cannot open X display {display}")
    try:
        protocols = x.XInternAtom(dpy, b"WM_PROTOCOLS", 0)
        delete = x.XInternAtom(dpy, b"WM_DELETE_WINDOW", 0)
        for wid in ids:
            ev = XEvent()
            ev.xclient.type = 33  # ClientMessage
            ev.xclient.window = wid
            ev.xclient.message_type = protocols
            ev.xclient.format = 32
            ev.xclient.data.l[0] = delete
            ev.xclient.data.l[1] = 0  # CurrentTime
            x.XSendEvent(dpy, wid, 0, 0, ctypes.byref(ev))
        x.XSync(dpy, 0)
    finally:
        x.XCloseDisplay(dpy)
    return ids


class Pinger:
    """Asks a window whether its program is alive, as a window manager does:
    a _NET_WM_PING message, which the program's toolkit sends back to the root
    window. A program whose window thread is blocked answers only once it is
    free again."""

    # The toolkits send the answer with one of these masks.
    ROOT_MASK = (1 << 17) | (1 << 19)  # StructureNotify, SubstructureNotify

    def __init__(self, display, title):
        out = subprocess.run(["xdotool", "search", "--name", f"^{re.escape(title)}$"],
                             env=dict(os.environ, DISPLAY=display), capture_output=True, text=True, timeout=10)
        ids = [int(x) for x in out.stdout.split()]
        if not ids:
            raise Failure(f"no X window titled {title!r}")
        self.windows = ids
        self.x = x = xlib()
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
        x.XPending.argtypes = [ctypes.c_void_p]
        x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(XEvent)]
        x.XConnectionNumber.argtypes = [ctypes.c_void_p]
        x.XFlush.argtypes = [ctypes.c_void_p]
        self.dpy = x.XOpenDisplay(display.encode())
        if not self.dpy:
            raise Failure(f"cannot open X display {display}")
        self.root = x.XDefaultRootWindow(self.dpy)
        self.protocols = x.XInternAtom(self.dpy, b"WM_PROTOCOLS", 0)
        self.ping_atom = x.XInternAtom(self.dpy, b"_NET_WM_PING", 0)
        # The answers go to the root window.
        x.XSelectInput(self.dpy, self.root, self.ROOT_MASK)
        x.XSync(self.dpy, 0)
        self.serial = 1000

    def close(self):
        self.x.XCloseDisplay(self.dpy)

    def ping(self, timeout):
        """Seconds until the answer, or None when none came within timeout."""
        self.serial += 1
        token = self.serial
        wid = self.windows[0]
        ev = XEvent()
        ev.xclient.type = 33  # ClientMessage
        ev.xclient.window = wid
        ev.xclient.message_type = self.protocols
        ev.xclient.format = 32
        ev.xclient.data.l[0] = self.ping_atom
        ev.xclient.data.l[1] = token  # stands for the time stamp
        ev.xclient.data.l[2] = wid
        sent = time.monotonic()
        self.x.XSendEvent(self.dpy, wid, 0, 0, ctypes.byref(ev))
        self.x.XFlush(self.dpy)
        fd = self.x.XConnectionNumber(self.dpy)
        while True:
            while self.x.XPending(self.dpy):
                got = XEvent()
                self.x.XNextEvent(self.dpy, ctypes.byref(got))
                c = got.xclient
                if (c.type == 33 and c.message_type == self.protocols and c.data.l[0] == self.ping_atom
                        and c.data.l[1] == token):
                    return time.monotonic() - sent
            left = sent + timeout - time.monotonic()
            if left <= 0:
                return None
            select.select([fd], [], [], left)


# ----------------------------------------------------------- the bus side

class Bus:
    def __init__(self, pyatspi):
        self.a = pyatspi

    def children(self, acc):
        try:
            return [acc.getChildAtIndex(i) for i in range(acc.childCount)]
        except Exception:
            return []

    def walk(self, acc):
        stack = [acc]
        while stack:
            node = stack.pop()
            yield node
            stack.extend(reversed([c for c in self.children(node) if c is not None]))

    def find(self, root, role, name, timeout=10.0, what=None):
        """The first node under root with one of the roles and a name for which
        name(n) holds (or equal to name), found by polling until timeout."""
        roles = role if isinstance(role, (tuple, list, set)) else (role,)
        match = name if callable(name) else (lambda n: n == name)
        deadline = time.monotonic() + timeout
        while True:
            try:
                for n in self.walk(root):
                    try:
                        if n.getRole() in roles and match(n.name):
                            return n
                    except Exception:
                        continue
            except Exception:
                pass
            if time.monotonic() > deadline:
                raise Failure(f"not found on the bus: {what or name!r}")
            time.sleep(0.2)

    def act(self, acc, *names):
        """Runs the first of the named actions that the node offers."""
        action = acc.queryAction()
        offered = [action.getName(i) for i in range(action.nActions)]
        for wanted in names:
            if wanted in offered:
                action.doAction(offered.index(wanted))
                return wanted
        raise Failure(f"{acc.name!r} offers {offered}, none of {list(names)}")

    def press(self, acc, timeout=10.0):
        """Presses a button and waits until the press has been carried out: the
        toolkit shows the button down at once and clicks it a moment later, so
        a second press that came before that click would be lost or reordered."""
        used = self.act(acc, "Press", "press", "click")
        deadline = time.monotonic() + timeout
        while True:
            try:
                if self.a.STATE_PRESSED not in acc.getState().getStates():
                    return used
            except Exception:
                pass  # busy in the click's handler
            if time.monotonic() > deadline:
                raise Failure(f"{acc.name!r} still reads pressed {timeout} s after its press")
            time.sleep(0.05)

    def texts(self, acc):
        """Every name and description in the subtree, for messages."""
        out = []
        for n in self.walk(acc):
            for t in (n.name, n.description):
                if t:
                    out.append(t)
        return out


def plain_button_name(name):
    """A button's caption without its mnemonic: "&Yes" and "はい(&Y)" read as
    "Yes" and "はい"."""
    name = re.sub(r"\(&?[A-Za-z]\)$", "", name)
    return name.replace("&", "").strip()


# -------------------------------------------------------------- the test

class Run:
    def __init__(self, args):
        self.args = args
        self.procs = Processes()
        self.tmp = None
        self.top = None
        self.logs = None
        self.display = None
        self.app_proc = None
        self.step_no = 0
        self.started = time.monotonic()

    def step(self, text):
        self.step_no += 1
        say(f"[{time.monotonic() - self.started:6.1f} s] step {self.step_no}: {text}")

    def ok(self, text):
        say(f"           ok: {text}")

    def snap(self, name):
        """With --screenshots, a picture of the whole screen at this point."""
        if not self.args.screenshots:
            return
        os.makedirs(self.args.screenshots, exist_ok=True)
        path = os.path.join(os.path.abspath(self.args.screenshots), name + ".png")
        subprocess.run(["import", "-window", "root", path], env=self.env, timeout=30, check=False,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.ok(f"screenshot {path}")

    # -- environment

    def prepare_folder(self):
        self.step("copy the executable into a fresh folder with the fare file 12.hy3")
        self.top = tempfile.mkdtemp(prefix="velodna-atspi-")
        self.tmp = os.path.join(self.top, "app")
        self.logs = self.top
        os.mkdir(self.tmp)
        exe = os.path.join(self.tmp, APP_NAME)
        shutil.copy2(self.args.exe, exe)
        # The sound module goes beside the copy, as an installation puts it.
        module = os.path.join(os.path.dirname(self.args.exe), "VelodnaAudio.so")
        if os.path.exists(module):
            shutil.copy2(module, self.tmp)
        if shutil.which("ldd"):
            out = subprocess.run(["ldd", exe], capture_output=True, text=True, timeout=30).stdout
            missing = [line.strip() for line in out.splitlines() if "not found" in line]
            if missing:
                raise Failure("the copied executable misses libraries: " + "; ".join(missing))
        with open(os.path.join(self.tmp, "12.hy3"), "wb") as f:
            f.write(fare_file())
        if self.args.synchronous_sound:
            self.write_sound_settings()
        runtime = os.path.join(self.top, "runtime")
        os.mkdir(runtime, 0o700)
        self.env = {k: v for k, v in os.environ.items()
                    if not k.startswith(("DBUS_", "AT_SPI", "QT_", "WAYLAND"))}
        self.env.update(XDG_RUNTIME_DIR=runtime, HOME=self.top)
        self.ok(self.tmp)
        return exe

    def write_sound_settings(self):
        tone = os.path.join(self.tmp, "step4s.wav")
        subprocess.run(["sox", "-n", "-r", "44100", "-c", "2", "-b", "16", tone, "synth", str(STEP_SOUND_S),
                        "sine", "440", "vol", "0.3"], check=True, timeout=60)
        ini = os.path.join(self.tmp, APP_NAME + ".in4")
        # The step sound for every stop (Option2(0), the default), played
        # synchronously: the fares change after it.
        subprocess.run([self.args.in4tool, "set", ini, f"txtSelectSound(7)={tone}", "Option6(0)=-1",
                        "Option6(1)=0"], check=True, timeout=60, stdout=subprocess.DEVNULL)
        self.ok(f"{STEP_SOUND_S:.0f} s step sound {tone}, played synchronously")

    def start_x(self):
        self.step("start a private X server")
        # -noreset: by default the server resets when its last client leaves,
        # and a program connecting during that reset is turned away. The bus
        # launcher and the check below are such passing clients.
        r, w = os.pipe()
        log = open(os.path.join(self.logs, "xvfb.log"), "wb")
        p = self.procs.start("Xvfb", ["Xvfb", "-displayfd", str(w), "-noreset", "-screen", "0", "1280x800x24",
                                      "-nolisten", "tcp"], pass_fds=(w,), stdout=log, stderr=log)
        log.close()
        os.close(w)
        try:
            display = ":" + read_line(r, 30, "Xvfb")
        finally:
            os.close(r)
        if p.poll() is not None or not display_answers(display):
            raise Failure(f"the X server on {display} does not answer")
        self.display = display
        self.env["DISPLAY"] = display
        self.ok(f"DISPLAY={display}")

    def start_buses(self, launcher):
        self.step("start a private session bus and the accessibility bus")
        p = self.procs.start("dbus-daemon", ["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                             env=self.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        address = read_line(p.stdout.fileno(), 30, "dbus-daemon")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address
        self.procs.start("at-spi-bus-launcher", [launcher, "--launch-immediately"], env=self.env,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # This process talks to the same buses from here on.
        os.environ.clear()
        os.environ.update(self.env)
        from gi.repository import Gio, GLib
        conn = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        deadline = time.monotonic() + 30
        while True:
            owned = conn.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                   "NameHasOwner", GLib.Variant("(s)", ("org.a11y.Bus",)),
                                   GLib.VariantType("(b)"), Gio.DBusCallFlags.NONE, 5000, None).unpack()[0]
            if owned:
                break
            if time.monotonic() > deadline:
                raise Failure("the accessibility bus did not come up within 30 s")
            time.sleep(0.1)
        self.ok(f"session bus {address}")

    def start_program(self, exe, log_name="program.log"):
        self.step("start the program with accessibility on")
        env = dict(self.env, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1",
                   SDL_AUDIODRIVER="dummy", NO_AT_BRIDGE="0", QT_QPA_PLATFORM="xcb")
        # The logs go beside the folder, which holds only what the program writes.
        log = open(os.path.join(self.logs, log_name), "wb")
        proc = self.procs.start(APP_NAME, [exe], cwd=self.tmp, env=env, stdout=log, stderr=log)
        log.close()
        self.ok(f"pid {proc.pid}")
        return proc

    def find_application(self, proc=None):
        self.step("find the program on the accessibility bus")
        proc = proc or self.app_proc
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            if proc.poll() is not None:
                raise Failure(f"the program ended at start with status {proc.returncode}")
            try:
                desktop = self.a.Registry.getDesktop(0)
                for app in self.bus.children(desktop):
                    if app is not None and app.name == APP_NAME and app.get_process_id() == proc.pid:
                        self.ok("application found")
                        return app
            except Exception:
                pass
            time.sleep(0.2)
        raise Failure("the program did not appear on the accessibility bus within 30 s")

    # -- the windows

    def windows(self):
        self.step("find the console and the panel as windows")
        window_roles = (self.a.ROLE_FRAME, self.a.ROLE_WINDOW, self.a.ROLE_DIALOG)
        self.console = self.bus.find(self.app, window_roles, CONSOLE_TITLE, timeout=30, what="console window")
        self.panel = self.bus.find(self.app, window_roles, lambda n: n.startswith(PANEL_TITLE_PREFIX),
                                   timeout=30, what="panel window")
        for w in (self.console, self.panel):
            if w.parent is None or w.parent.getRoleName() != "application":
                raise Failure(f"{w.name!r} is not a top-level window of the program")
            self.ok(f"{w.getRoleName()} {w.name!r}")
        self.no_message_box("at start")

    def button(self, root, caption, **kw):
        """A push button by its caption, mnemonic or not."""
        return self.bus.find(root, self.a.ROLE_PUSH_BUTTON, lambda n: plain_button_name(n) == caption,
                             what=f"button {caption!r}", **kw)

    def message_boxes(self):
        # The console is a dialog window too; it is never a message box.
        return [c for c in self.bus.children(self.app)
                if c is not None and c.getRole() in (self.a.ROLE_ALERT, self.a.ROLE_DIALOG)
                and c.name != CONSOLE_TITLE
                and self.a.STATE_SHOWING in c.getState().getStates()]

    def no_message_box(self, when):
        boxes = [b for b in self.message_boxes() if b.name != OPTIONS_TITLE]
        if boxes:
            raise Failure(f"unexpected message box {when}: " + " | ".join(self.bus.texts(boxes[0])))

    def find_cells(self):
        cells = {}
        for n in self.bus.walk(self.panel):
            m = CELL_DESCRIPTION.match(n.description or "")
            if m:
                cells[int(m.group(1))] = n
        if sorted(cells) != list(range(1, CELL_COUNT + 1)):
            raise Failure(f"the panel shows {len(cells)} fare cells by description, not 1..{CELL_COUNT}")
        self.cells = cells

    def read_cells(self):
        return {i: (c.name or "") for i, c in self.cells.items()}

    def wait_for_stop(self, stop, timeout):
        """Waits until every cell shows the fares of `stop`; the program may be
        busy (the lamp test blocks it), so calls that time out are retried."""
        want = {i: shown(stop, i) for i in range(1, CELL_COUNT + 1)}
        deadline = time.monotonic() + timeout
        got = {}
        while True:
            try:
                got = self.read_cells()
                if got == want:
                    return
                self.no_message_box(f"while waiting for stop {stop}")
            except Failure:
                raise
            except Exception:
                pass
            if time.monotonic() > deadline:
                wrong = [f"cell {i} {got.get(i)!r} (want {want[i]!r})" for i in want if got.get(i) != want[i]]
                raise Failure(f"stop {stop} not shown after {timeout} s: " + ", ".join(wrong[:6]))
            time.sleep(0.2)

    def wait_for_blank(self, timeout):
        deadline = time.monotonic() + timeout
        while True:
            got = self.read_cells()
            if all(v == "" for v in got.values()):
                return
            if time.monotonic() > deadline:
                lit = [f"cell {i} {v!r}" for i, v in got.items() if v]
                raise Failure(f"cells not blank after {timeout} s: " + ", ".join(lit[:6]))
            time.sleep(0.2)

    # -- the operator's steps

    def set_route(self):
        self.step("enter route 12, section 1 on the keypad and press リセット")
        # The keypad is the route key's panel; the list panel behind it has a
        # リセット of its own.
        keypad = self.button(self.console, "系統").parent
        for caption in ("系統", "1", "2", "区間", "1"):
            self.bus.press(self.button(keypad, caption))
        self.find_cells()
        reset = self.button(keypad, "リセット")
        pressed = time.monotonic()
        self.bus.press(reset)
        self.step("wait for the lamp test to end and read stop 1's fares")
        time.sleep(LAMP_TEST_S)
        self.wait_for_stop(1, timeout=20)
        took = time.monotonic() - pressed
        # The press itself is carried out a little after the call returns.
        if took < LAMP_TEST_S - 0.2:
            raise Failure(f"the fares came after {took:.1f} s, before the lamp test could have ended")
        self.ok(f"stop 1 shown {took:.1f} s after リセット")
        self.snap("stop1")

    def step_forward(self):
        self.step("press データ送り and read stop 2's fares")
        fwd = self.button(self.console, "データ送り")
        if self.a.STATE_ENABLED not in fwd.getState().getStates():
            raise Failure("データ送り is disabled after a successful reset")
        self.bus.press(fwd)
        self.wait_for_stop(2, timeout=10)
        self.ok("stop 2 shown")
        self.snap("stop2")

    def synchronous_sound(self):
        self.step(f"press データ送り: the {STEP_SOUND_S:.0f} s step sound plays synchronously")
        pinger = Pinger(self.display, self.panel.name)
        try:
            idle = pinger.ping(5)
            if idle is None:
                raise Failure("the panel does not answer pings even before the sound")
            self.ok(f"the idle panel answers a ping in {idle * 1000:.1f} ms")
            fwd = self.button(self.console, "データ送り")
            pressed = time.monotonic()
            # The press is done once the program tells the bus that the button
            # is up again, which a blocked program tells only after the sound.
            self.bus.press(fwd)
            if time.monotonic() - pressed > ANSWER_WITHIN_S + 0.5:
                raise Failure(f"the press took {time.monotonic() - pressed:.1f} s to be answered on the bus")
            self.step("ping the panel while the sound plays; read the cells, which still show stop 1")
            answers = []
            while time.monotonic() - pressed < STEP_SOUND_S - 0.6:
                took = pinger.ping(STEP_SOUND_S + 2)
                if took is None:
                    raise Failure(f"no answer to a ping {time.monotonic() - pressed:.1f} s into the sound")
                answers.append(took)
                time.sleep(0.1)
            early = self.read_cells()
            during = time.monotonic() - pressed
        finally:
            pinger.close()
        if len(answers) < 10:
            raise Failure(f"only {len(answers)} pings could be sent during the sound")
        worst = max(answers)
        self.ok(f"{len(answers)} pings answered, worst {worst * 1000:.1f} ms, "
                f"mean {sum(answers) / len(answers) * 1000:.1f} ms")
        if worst > ANSWER_WITHIN_S:
            raise Failure(f"a ping took {worst * 1000:.0f} ms to be answered during the sound "
                          f"(at most {ANSWER_WITHIN_S * 1000:.0f} ms)")
        if early != {i: shown(1, i) for i in range(1, CELL_COUNT + 1)}:
            raise Failure(f"the fares changed {during:.1f} s into the {STEP_SOUND_S:.0f} s sound, before it ended")
        self.ok(f"stop 1 still shown {during:.1f} s into the sound")
        self.wait_for_stop(2, timeout=STEP_SOUND_S + 10)
        took = time.monotonic() - pressed
        if took < STEP_SOUND_S - 0.2:
            raise Failure(f"stop 2 came {took:.1f} s after the press, before the sound could have ended")
        self.ok(f"stop 2 shown {took:.1f} s after the press, after the sound")

    def options_dialog(self):
        self.step("open 設定... and close the options dialog with OK")
        self.bus.press(self.button(self.console, "設定..."))
        dialog = self.bus.find(self.app, (self.a.ROLE_DIALOG, self.a.ROLE_FRAME, self.a.ROLE_WINDOW),
                               OPTIONS_TITLE, timeout=15, what="options dialog")
        deadline = time.monotonic() + 10
        while self.a.STATE_SHOWING not in dialog.getState().getStates():
            if time.monotonic() > deadline:
                raise Failure("the options dialog is on the bus but not shown")
            time.sleep(0.2)
        self.ok(f"{dialog.getRoleName()} {dialog.name!r} shown")
        self.snap("options")
        self.bus.press(self.button(dialog, "OK"))
        deadline = time.monotonic() + 10
        while True:
            try:
                if self.a.STATE_SHOWING not in dialog.getState().getStates():
                    break
            except Exception:
                break  # gone from the bus altogether
            if time.monotonic() > deadline:
                raise Failure("the options dialog is still shown 10 s after OK")
            time.sleep(0.2)
        self.wait_for_stop(2, timeout=10)
        self.ok("dialog closed, stop 2 still shown")

    def display_clear(self):
        self.step("toggle 表示消去 on as a screen reader does: cells go blank, the button reads checked")
        toggle = self.bus.find(self.console, (self.a.ROLE_CHECK_BOX, self.a.ROLE_TOGGLE_BUTTON,
                                              self.a.ROLE_PUSH_BUTTON),
                               lambda n: plain_button_name(n) == "表示消去", what="表示消去")
        if self.a.STATE_ENABLED not in toggle.getState().getStates():
            raise Failure("表示消去 is disabled after a successful reset")
        used = self.bus.act(toggle, "Toggle", "toggle", "Press", "click")
        self.ok(f"action {used!r}")
        deadline = time.monotonic() + 10
        while self.a.STATE_CHECKED not in toggle.getState().getStates():
            if time.monotonic() > deadline:
                raise Failure("表示消去 does not read checked after its toggle")
            time.sleep(0.2)
        self.wait_for_blank(timeout=10)
        self.ok("checked, all cells blank")
        self.snap("display-clear")
        self.step("toggle 表示消去 off again: stop 1's fares come back")
        self.bus.act(toggle, "Toggle", "toggle", "Press", "click")
        self.wait_for_stop(1, timeout=10)
        if self.a.STATE_CHECKED in toggle.getState().getStates():
            raise Failure("表示消去 still reads checked after the second toggle")
        self.ok("unchecked, stop 1 shown again")

    def folder_state(self):
        """Every file in the program's folder with its size and time of change."""
        state = {}
        for name in sorted(os.listdir(self.tmp)):
            st = os.stat(os.path.join(self.tmp, name))
            state[name] = (st.st_size, st.st_mtime_ns)
        return state

    def second_start(self, exe):
        self.step("send the console behind the panel")
        console = visible_window(self.display, f"^{re.escape(CONSOLE_TITLE)}$")
        panel = visible_window(self.display, f"^{re.escape(PANEL_TITLE_PREFIX)}")
        subprocess.run(["xdotool", "windowraise", str(panel)], env=self.env, timeout=10, check=True)
        deadline = time.monotonic() + 10
        while True:
            order = stacking_order(self.display)
            if order.index(panel) > order.index(console):
                break
            if time.monotonic() > deadline:
                raise Failure("the panel does not come above the console")
            time.sleep(0.1)
        self.ok("panel above console")
        before = self.folder_state()
        proc = self.start_program(exe, log_name="second.log")
        second = self.find_application(proc)
        self.step("the second program says the first is running")
        box = self.bus.find(second, (self.a.ROLE_ALERT, self.a.ROLE_DIALOG),
                            lambda n: n is not None, timeout=30, what="the second program's message box")
        texts = self.bus.texts(box)
        if not any(ALREADY_RUNNING_TEXT in t for t in texts):
            raise Failure(f"the second program's box does not read {ALREADY_RUNNING_TEXT!r}: {texts}")
        self.ok(f"{box.name!r}: {ALREADY_RUNNING_TEXT}")
        order = stacking_order(self.display)
        if order.index(console) < order.index(panel):
            raise Failure("the first program's console is still behind its panel")
        self.ok("the first program's console came to the front")
        self.snap("second-start")
        self.bus.press(self.button(box, "OK"))
        try:
            status = proc.wait(timeout=20)
        except subprocess.TimeoutExpired:
            raise Failure("the second program is still running 20 s after OK")
        if status != EXIT_ALREADY_RUNNING:
            raise Failure(f"the second program ended with status {status}, not {EXIT_ALREADY_RUNNING}")
        self.ok(f"the second program ended with status {status}")
        after = self.folder_state()
        if after != before:
            raise Failure(f"the second program changed the folder: before {before}, after {after}")
        if self.app_proc.poll() is not None:
            raise Failure(f"the first program ended with status {self.app_proc.returncode}")
        self.ok("nothing written; the first program still runs")

    def close_program(self):
        self.step("close the console through the window system and answer the question with Yes")
        ids = request_close(self.display, CONSOLE_TITLE)
        self.ok(f"WM_DELETE_WINDOW sent to X window {', '.join(hex(i) for i in ids)}")
        box = self.bus.find(self.app, (self.a.ROLE_ALERT, self.a.ROLE_DIALOG), QUIT_TITLE, timeout=15,
                            what="exit question")
        texts = self.bus.texts(box)
        if not any(QUIT_TEXT in t for t in texts):
            raise Failure(f"the exit question does not read {QUIT_TEXT!r}: {texts}")
        yes = self.bus.find(box, self.a.ROLE_PUSH_BUTTON, lambda n: plain_button_name(n) in ("Yes", "はい"),
                            what="Yes button of the exit question")
        self.ok(f"question shown, pressing {yes.name!r}")
        self.snap("exit-question")
        self.bus.press(yes)
        try:
            status = self.app_proc.wait(timeout=20)
        except subprocess.TimeoutExpired:
            raise Failure("the program is still running 20 s after Yes")
        if status != 0:
            raise Failure(f"the program ended with status {status}")
        self.ok("the program ended with status 0")
        self.step("check the settings file beside the copy")
        ini = os.path.join(self.tmp, APP_NAME + ".in4")
        if not os.path.isfile(ini):
            raise Failure(f"no settings file {ini}; the folder holds {sorted(os.listdir(self.tmp))}")
        with open(ini, "rb") as f:
            head = f.read(4)
        # The two folder texts come first; both are still empty.
        if head != b"\0\0\0\0":
            raise Failure(f"the settings file starts {head.hex()}, not with two empty folder texts")
        self.ok(f"{ini} written, {os.path.getsize(ini)} bytes")

    # -- the whole

    def run(self):
        launcher = find_bus_launcher()
        missing = [what for what, ok in (("pyatspi", importlib.util.find_spec("pyatspi") is not None),
                                         ("at-spi-bus-launcher", launcher is not None),
                                         ("dbus-daemon", shutil.which("dbus-daemon") is not None)) if not ok]
        if missing:
            say(f"SKIP: no accessibility bus on this machine ({', '.join(missing)} missing; "
                "tools/setup.sh installs them)")
            return SKIP
        for tool in ("Xvfb", "xdotool") + (("sox",) if self.args.synchronous_sound else ()):
            if not shutil.which(tool):
                say(f"FAIL: {tool} is missing; tools/setup.sh installs it")
                return 1
        try:
            exe = self.prepare_folder()
            self.start_x()
            self.start_buses(launcher)
            import pyatspi
            from gi.repository import Atspi
            # The default call timeout (under a second) is shorter than the
            # program's lamp test and than a loaded machine's pauses.
            Atspi.set_timeout(15000, 60000)
            self.a = pyatspi
            self.bus = Bus(pyatspi)
            self.app_proc = self.start_program(exe)
            self.app = self.find_application()
            self.windows()
            if self.args.second_start:
                self.second_start(exe)
            else:
                self.set_route()
            if self.args.display_clear:
                self.display_clear()
            elif self.args.synchronous_sound:
                self.synchronous_sound()
            elif not self.args.second_start:
                self.step_forward()
                self.options_dialog()
            self.close_program()
            say(f"PASS in {time.monotonic() - self.started:.1f} s")
            return 0
        except Exception as e:
            if isinstance(e, Failure):
                say(f"FAIL at step {self.step_no}: {e}")
            else:
                say(f"FAIL at step {self.step_no}: unexpected error")
                traceback.print_exc()
            for name in ("program.log", "second.log", "xvfb.log"):
                path = os.path.join(self.logs or "", name)
                if self.logs and os.path.exists(path):
                    with open(path, errors="replace") as f:
                        log = f.read().strip()
                    if log:
                        say(f"{name}:\n" + log[-4000:])
            return 1
        finally:
            self.procs.stop_all()
            if self.top:
                if os.environ.get("VELODNA_KEEP_TEST_DIR"):
                    say(f"kept {self.top}")
                else:
                    shutil.rmtree(self.top, ignore_errors=True)


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--exe", required=True, help="the VelodnaDar4 executable to copy and run")
    mode = p.add_mutually_exclusive_group()
    mode.add_argument("--display-clear", action="store_true", help="exercise 表示消去 instead of stepping")
    mode.add_argument("--second-start", action="store_true",
                      help="start a second copy on the same settings file instead of a route")
    mode.add_argument("--synchronous-sound", action="store_true",
                      help="step with a 4 s synchronous sound and ping the panel meanwhile")
    p.add_argument("--in4tool", help="the settings file tool, for --synchronous-sound")
    p.add_argument("--screenshots", metavar="DIR", help="save a picture of the screen after the main steps")
    args = p.parse_args()
    if args.synchronous_sound and not (args.in4tool and os.access(args.in4tool, os.X_OK)):
        say("FAIL: --synchronous-sound needs --in4tool with the settings file tool")
        return 1
    if not os.access(args.exe, os.X_OK):
        say(f"FAIL: {args.exe} is not an executable")
        return 1
    return Run(args).run()


if __name__ == "__main__":
    sys.exit(main())
