#!/usr/bin/env python3
"""The installed copy's first start, and its second, read through the
accessibility bus.

The build is installed into a fresh prefix and the installed program is
started the way a desktop menu starts it: in a new home folder with an empty
configuration folder, so it opens on the demo installed with it. Its ticket
plug-in must then be loaded as fully as on any later start: the options
dialog lists the plug-in's properties and remarks, the console's company list
holds the plug-in's companies, and after a reset the console's ticket preview
is the plug-in's ticket size, drawn to its edges. The program is ended with
SIGTERM, which saves its settings, and started again on them: everything
must read the same, the companies once each.

Usage: installed_first_run.py --cmake CMAKE --build BUILD_DIR

Exit status: 0 passed, 1 failed, 77 skipped (no accessibility bus).
"""

import argparse
import importlib.util
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import traceback

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "app"))
import atspi_end_to_end as e2e  # noqa: E402
from atspi_end_to_end import Failure, say  # noqa: E402

DEMO_PLUGIN = "share/velodna/demo/plugins/nw7.4SP"
PREVIEW_NAME = "整理券プレビュー"
PROPERTIES_NAME = "上記プラグインのプロパティ："
REMARKS_NAME = "上記プラグインの特記事項："
TICKET_PAGE = "整理券プレビュー"
# A pixel this dark is ink on the white ticket.
INK = 128


def plugin_facts(path):
    """The ticket size, remarks and companies the plug-in file declares."""
    size, remarks, companies = None, [], []
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if m := re.fullmatch(r"size\s+(\d+)\s+(\d+)", line):
                size = (int(m.group(1)), int(m.group(2)))
            elif m := re.fullmatch(r'remark\s+"(.*)"', line):
                remarks.append(m.group(1))
            elif m := re.fullmatch(r'company\s+"(.*)"', line):
                companies.append(m.group(1))
    if not size or not remarks or not companies:
        raise Failure(f"{path} declares no size, remarks or companies")
    return size, remarks, companies


class InstalledRun(e2e.Run):
    def install(self):
        self.step("install the build into a fresh prefix")
        self.top = tempfile.mkdtemp(prefix="velodna-installed-")
        self.logs = self.top
        self.prefix = os.path.join(self.top, "prefix")
        out = subprocess.run([self.args.cmake, "--install", self.args.build, "--prefix", self.prefix],
                             capture_output=True, text=True, timeout=120)
        if out.returncode != 0:
            raise Failure(f"cmake --install failed:\n{out.stdout}{out.stderr}")
        # The menu starts the program in the home folder, which holds nothing
        # of the program's before its first start.
        self.tmp = os.path.join(self.top, "home")
        self.config = os.path.join(self.top, "config")
        runtime = os.path.join(self.top, "runtime")
        os.mkdir(self.tmp)
        os.mkdir(self.config)
        os.mkdir(runtime, 0o700)
        self.env = {k: v for k, v in os.environ.items()
                    if not k.startswith(("DBUS_", "AT_SPI", "QT_", "WAYLAND", "XDG_"))}
        self.env.update(HOME=self.tmp, XDG_CONFIG_HOME=self.config, XDG_RUNTIME_DIR=runtime)
        plugin = os.path.join(self.prefix, DEMO_PLUGIN)
        self.size, self.remarks, self.companies = plugin_facts(plugin)
        info = subprocess.run([os.path.join(self.prefix, "bin", "plgtool"), "info", plugin],
                              capture_output=True, text=True, timeout=30)
        self.properties = info.stdout.splitlines()
        if info.returncode != 0 or not self.properties:
            raise Failure(f"the installed plgtool cannot read the installed plug-in: {info.stderr}")
        self.ok(f"{self.prefix}; plug-in ticket {self.size[0]} x {self.size[1]}, "
                f"{len(self.companies)} companies")
        return os.path.join(self.prefix, "bin", e2e.APP_NAME)

    # -- what the windows show

    def node(self, root, roles, name, **kw):
        return self.bus.find(root, roles, name, what=name, **kw)

    def company_list(self):
        self.step("read the console's company list")
        # The toolkit names a combo box by its current choice, and by its
        # accessible name (社名) only while it has none; the company list is
        # the console's only one.
        combos = [n for n in self.bus.walk(self.console) if n.getRole() == self.a.ROLE_COMBO_BOX]
        if len(combos) != 1:
            raise Failure(f"the console has {len(combos)} combo boxes, not one: {[c.name for c in combos]}")
        items = [n.name for n in self.bus.walk(combos[0])
                 if n.getRole() in (self.a.ROLE_LIST_ITEM, self.a.ROLE_MENU_ITEM)]
        if items != self.companies:
            raise Failure(f"the company list holds {items}, not the plug-in's {self.companies}")
        self.ok(", ".join(items))

    def preview_extents(self):
        # The pane's title reads the same, as a label.
        preview = self.node(self.console, self.a.ROLE_IMAGE, PREVIEW_NAME)
        box = preview.queryComponent().getExtents(self.a.DESKTOP_COORDS)
        return preview, (box.x, box.y, box.width, box.height)

    def ticket_preview(self):
        self.step("enter route 12, section 1 and press リセット: the ticket preview is drawn whole")
        keypad = self.button(self.console, "系統").parent
        for caption in ("系統", "1", "2", "区間", "1"):
            self.bus.press(self.button(keypad, caption))
        self.bus.press(self.button(keypad, "リセット"), timeout=20)
        # The preview's pane stays as the last start left it; the first start
        # opens with it closed.
        toggle = self.bus.find(self.console,
                               (self.a.ROLE_TOGGLE_BUTTON, self.a.ROLE_PUSH_BUTTON, self.a.ROLE_CHECK_BOX),
                               lambda n: n in (">>", "<<"), what="the preview pane's button")
        if toggle.name == ">>":
            self.bus.act(toggle, "Toggle", "toggle", "Press", "click")
        # The pane opens, and the console moves left to make room for it,
        # a moment after the toggle; the ticket is drawn as the lamp test ends.
        deadline = time.monotonic() + 15
        while True:
            preview, (x, y, w, h) = self.preview_extents()
            showing = self.a.STATE_SHOWING in preview.getState().getStates()
            pixels = self.screen_grey(x, y, w, h) if showing else None
            if pixels:
                # The ticket number sits at the right edge and the company
                # name along the bottom: a ticket cut at a smaller box has no
                # ink there.
                right = any(pixels[r * w + c] < INK for r in range(h) for c in range(w * 9 // 10, w))
                bottom = any(pixels[r * w + c] < INK for r in range(h * 9 // 10, h) for c in range(w))
                if (w, h) == self.size and right and bottom:
                    break
            if time.monotonic() > deadline:
                if (w, h) != self.size:
                    raise Failure(f"the ticket preview is {w} x {h}, not the plug-in's ticket "
                                  f"{self.size[0]} x {self.size[1]}")
                if not pixels:
                    raise Failure(f"the ticket preview at ({x}, {y}) is not on the screen")
                raise Failure("the ticket preview has no ink along its "
                              + " and ".join(s for s, ink in (("right edge", right), ("bottom", bottom)) if not ink))
            time.sleep(0.3)
        self.ok(f"{w} x {h} at ({x}, {y}), drawn to its right edge and bottom")
        self.snap(f"ticket-{self.run_no}")

    def screen_grey(self, x, y, w, h):
        shot = os.path.join(self.top, "screen.png")
        subprocess.run(["import", "-window", "root", shot], env=self.env, check=True, timeout=30,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        out = subprocess.run(["convert", shot, "-crop", f"{w}x{h}+{x}+{y}", "+repage", "-colorspace", "Gray",
                              "-depth", "8", "gray:-"], check=True, capture_output=True, timeout=30).stdout
        # A box partly off the screen crops short.
        return out if len(out) == w * h else None

    def options_ticket_page(self):
        self.step("open 設定... and read the plug-in's properties and remarks on the ticket page")
        self.bus.press(self.button(self.console, "設定..."))
        dialog = self.bus.find(self.app, (self.a.ROLE_DIALOG, self.a.ROLE_FRAME, self.a.ROLE_WINDOW),
                               e2e.OPTIONS_TITLE, timeout=15, what="options dialog")
        # The page buttons' captions are spaced out to wrap on two lines.
        page = self.bus.find(dialog, (self.a.ROLE_CHECK_BOX, self.a.ROLE_TOGGLE_BUTTON, self.a.ROLE_PUSH_BUTTON),
                             lambda n: re.sub(r"\s", "", n) == TICKET_PAGE, what="the ticket page's button")
        self.bus.act(page, "Toggle", "toggle", "Press", "click")
        listing = self.node(dialog, self.a.ROLE_LIST, PROPERTIES_NAME)
        lines = [n.name for n in self.bus.children(listing) if n is not None]
        if lines != self.properties:
            raise Failure(f"the plug-in's properties read {lines}, not {self.properties}")
        remarks = self.node(dialog, (self.a.ROLE_TEXT, self.a.ROLE_PARAGRAPH), REMARKS_NAME)
        text = remarks.queryText()
        got = text.getText(0, text.characterCount).splitlines()
        if got != self.remarks:
            raise Failure(f"the plug-in's remarks read {got}, not {self.remarks}")
        self.ok(f"{len(lines)} property lines, {len(got)} remarks")
        self.snap(f"options-{self.run_no}")
        self.bus.press(self.button(dialog, "OK"))

    def end_with_sigterm(self):
        self.step("end the program with SIGTERM: it saves its settings")
        os.kill(self.app_proc.pid, 15)
        try:
            status = self.app_proc.wait(timeout=20)
        except subprocess.TimeoutExpired:
            raise Failure("the program is still running 20 s after SIGTERM")
        if status != 0:
            raise Failure(f"the program ended with status {status}")
        ini = os.path.join(self.config, e2e.APP_NAME, e2e.APP_NAME + ".in4")
        if not os.path.isfile(ini):
            raise Failure(f"no settings file {ini}")
        self.ok(f"status 0, {ini} written")

    def one_start(self, exe):
        self.app_proc = self.start_program(exe)
        self.app = self.find_application()
        self.windows()
        self.company_list()
        self.options_ticket_page()
        self.ticket_preview()
        self.company_list()
        self.end_with_sigterm()

    def run(self):
        launcher = e2e.find_bus_launcher()
        missing = [what for what, ok in (("pyatspi", importlib.util.find_spec("pyatspi") is not None),
                                         ("at-spi-bus-launcher", launcher is not None),
                                         ("dbus-daemon", shutil.which("dbus-daemon") is not None)) if not ok]
        if missing:
            say(f"SKIP: no accessibility bus on this machine ({', '.join(missing)} missing; "
                "tools/setup.sh installs them)")
            return e2e.SKIP
        for tool in ("Xvfb", "xdotool", "import", "convert"):
            if not shutil.which(tool):
                say(f"FAIL: {tool} is missing; tools/setup.sh installs it")
                return 1
        try:
            exe = self.install()
            self.start_x()
            self.start_buses(launcher)
            import pyatspi
            from gi.repository import Atspi
            Atspi.set_timeout(15000, 60000)
            self.a = pyatspi
            self.bus = e2e.Bus(pyatspi)
            for self.run_no, what in ((1, "first start, no settings file"), (2, "second start, on its settings")):
                say(f"--- {what}")
                self.one_start(exe)
            say(f"PASS in {time.monotonic() - self.started:.1f} s")
            return 0
        except Exception as e:
            if isinstance(e, Failure):
                say(f"FAIL at step {self.step_no}: {e}")
            else:
                say(f"FAIL at step {self.step_no}: unexpected error")
                traceback.print_exc()
            for name in ("program.log", "xvfb.log"):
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
    p.add_argument("--cmake", required=True, help="the cmake that installs the build")
    p.add_argument("--build", required=True, help="the build folder to install")
    p.add_argument("--screenshots", metavar="DIR", help="save a picture of the screen after the main steps")
    return InstalledRun(p.parse_args()).run()


if __name__ == "__main__":
    sys.exit(main())
