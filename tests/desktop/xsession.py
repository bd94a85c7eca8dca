"""A real X session for the built program: Xvfb on a free display of its own,
the openbox window manager, a session bus of its own, the program started as
a user starts it, and xdotool for the user's hands.

Everything started here is ended by its process id. Nothing sleeps for a fixed
time: every wait polls for the state it waits for, up to a deadline.
"""

import os
import re
import shutil
import signal
import subprocess
import tempfile
import time

TITLE = "Kalvero (V1.0)"
DEADLINE = 20.0

BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir={folder}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


def wait_for(condition, what, timeout=DEADLINE, interval=0.01):
    """Polls condition() until it returns something true, and returns that."""
    end = time.monotonic() + timeout
    while True:
        result = condition()
        if result:
            return result
        if time.monotonic() > end:
            raise TimeoutError(f"timed out waiting for {what}")
        time.sleep(interval)


class XSession:
    def __init__(self, dpi=96, width=1024, height=768, window_manager=True,
                 bus_services=False):
        self.dpi = dpi
        self.width = width
        self.height = height
        self.processes = []
        self.home = tempfile.mkdtemp(prefix="kalvero-session-")
        self.env = dict(os.environ)
        for name in ("WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "QT_FONT_DPI", "QT_SCALE_FACTOR",
                     "DBUS_SESSION_BUS_ADDRESS", "SESSION_MANAGER"):
            self.env.pop(name, None)
        runtime = os.path.join(self.home, "runtime")
        os.mkdir(runtime, 0o700)
        self.env.update(HOME=self.home, XDG_RUNTIME_DIR=runtime,
                        XDG_CONFIG_HOME=os.path.join(self.home, ".config"))
        try:
            self._start_bus(bus_services)
            self._start_server()
            self.run("xrdb", "-merge", input=f"Xft.dpi: {dpi}\n")
            if window_manager:
                self._start_window_manager()
        except BaseException:
            self.close()
            raise

    # -- processes ---------------------------------------------------------

    def spawn(self, *command, **options):
        process = subprocess.Popen(command, env=self.env, stdin=subprocess.DEVNULL, **options)
        self.processes.append(process)
        return process

    def run(self, *command, input=None, check=True, timeout=DEADLINE):
        return subprocess.run(command, env=self.env, input=input, text=True, check=check,
                              capture_output=True, timeout=timeout).stdout

    def _start_bus(self, services):
        # Without services, the session bus starts nothing on demand: a
        # program asking for the accessibility bus is told at once that there
        # is none, instead of waiting, on a busy machine for many seconds,
        # for one to be launched.
        if services:
            config = "--session"
        else:
            path = os.path.join(self.home, "bus.conf")
            with open(path, "w", encoding="utf-8") as text:
                text.write(BUS_CONFIG.format(folder=self.home))
            config = f"--config-file={path}"
        read_end, write_end = os.pipe()
        self.bus = self.spawn("dbus-daemon", config, "--nofork", "--nosyslog",
                              f"--print-address={write_end}", pass_fds=(write_end,),
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as announcement:
            address = announcement.readline().strip()
        if not address:
            raise RuntimeError("the session bus did not start")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address

    def _start_server(self):
        read_end, write_end = os.pipe()
        self.server = self.spawn(
            "Xvfb", "-displayfd", str(write_end), "-screen", "0",
            f"{self.width}x{self.height}x24", "-nolisten", "tcp", "-noreset",
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as announcement:
            number = announcement.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        self.display = f":{number}"
        self.env["DISPLAY"] = self.display

    def _start_window_manager(self):
        self.window_manager = self.spawn("openbox", "--sm-disable",
                                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # openbox names itself early in its start and works out the work area
        # last; windows mapped before that can go unmanaged on a busy machine.
        wait_for(lambda: "window id" in self.run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK",
                                                 check=False)
                 and "_NET_WORKAREA(CARDINAL) =" in self.run("xprop", "-root", "_NET_WORKAREA",
                                                            check=False),
                 "the window manager")

    def close(self):
        for process in reversed(self.processes):
            if process.stdout:
                process.stdout.close()
            if process.poll() is None:
                process.send_signal(signal.SIGTERM)
                try:
                    process.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        self.processes.clear()
        shutil.rmtree(self.home, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.close()

    # -- the program -------------------------------------------------------

    def start(self, program, *arguments, title=TITLE):
        """Starts the program and waits until its window is on the screen."""
        process = self.spawn(program, *arguments, stdout=subprocess.PIPE,
                             stderr=subprocess.STDOUT, text=True)
        try:
            window = self.wait_for_window(title, pid=process.pid)
        except TimeoutError as timeout:
            state = "running" if process.poll() is None else f"ended with {process.returncode}"
            windows = self.run("xdotool", "search", "--name", ".", check=False).split()
            names = [self.run("xprop", "-id", w, "WM_NAME", "_NET_WM_PID", "WM_STATE",
                              check=False).replace("\n", " ")
                     + re.sub(r"\s+", " ", self.run("xwininfo", "-id", w, check=False))[-300:]
                     for w in windows]
            manager = getattr(self, "window_manager", None)
            manager = "none" if manager is None else ("running" if manager.poll() is None
                                                      else f"ended with {manager.returncode}")
            raise TimeoutError(f"{timeout}: the program is {state}; the window manager is "
                               f"{manager}; windows: {names}") from None
        return process, window

    def windows(self, title, pid=None):
        command = ["xdotool", "search", "--all", "--onlyvisible"]
        if pid is not None:
            command += ["--pid", str(pid)]
        command += ["--name", "^" + re.escape(title) + "$"]
        return self.run(*command, check=False).split()

    def wait_for_window(self, title, pid=None):
        return wait_for(lambda: (self.windows(title, pid) or [None])[0], f"the window {title!r}")

    def wait_until_gone(self, title):
        wait_for(lambda: not self.windows(title), f"the window {title!r} to go")

    def wait_for_exit(self, process, timeout=DEADLINE):
        try:
            process.wait(timeout=timeout)
        except subprocess.TimeoutExpired as timeout_error:
            still = self.windows(TITLE, process.pid)
            raise TimeoutError("the program did not end; its window is "
                               + ("still there" if still else "gone")) from timeout_error
        return process.returncode

    # -- looking -----------------------------------------------------------

    def client_geometry(self, window):
        """The window's client area on the screen: x, y, width, height."""
        info = self.run("xwininfo", "-id", window)
        value = lambda name: int(re.search(name + r":\s+(-?\d+)", info).group(1))
        return (value("Absolute upper-left X"), value("Absolute upper-left Y"),
                value("Width"), value("Height"))

    def frame_extents(self, window):
        """left, right, top, bottom of the window manager's frame, or None."""
        found = re.search(r"= (\d+), (\d+), (\d+), (\d+)",
                          self.run("xprop", "-id", window, "_NET_FRAME_EXTENTS", check=False))
        return tuple(int(n) for n in found.groups()) if found else None

    def frame_geometry(self, window):
        extents = self.frame_extents(window) or (0, 0, 0, 0)
        left, right, top, bottom = extents
        x, y, width, height = self.client_geometry(window)
        return x - left, y - top, width + left + right, height + top + bottom

    def centred(self, window):
        """Whether the window, frame and all, stands in the middle of the screen."""
        if self.frame_extents(window) is None:
            return False
        x, y, width, height = self.frame_geometry(window)
        return (abs(x + width / 2 - self.width / 2) <= 1
                and abs(y + height / 2 - self.height / 2) <= 1)

    def wait_until_centred(self, window, timeout=5):
        wait_for(lambda: self.centred(window), "the window to be centred", timeout=timeout)

    def screenshot(self, path, window=None):
        if window is None:
            self.run("import", "-window", "root", path)
        else:
            self.run("import", "-window", "root", "-crop", "{2}x{3}+{0}+{1}".format(
                *self.frame_geometry(window)), "+repage", path)

    # -- the user's hands --------------------------------------------------

    def key(self, *keys):
        for key in keys:
            self.run("xdotool", "key", "--clearmodifiers", key)

    def activate(self, window):
        self.run("xdotool", "windowactivate", "--sync", window)

    def click(self, window, x, y):
        """Clicks at a point of the window's client area."""
        self.run("xdotool", "mousemove", "--window", window, str(x), str(y), "click", "1")

    def focused(self):
        return self.run("xdotool", "getwindowfocus", check=False).strip()

    def active(self):
        return self.run("xdotool", "getactivewindow", check=False).strip()

    def wait_for_focus(self, window):
        """Waits until the window has the keyboard focus and the window manager
        counts it as the active window, which its key bindings act on. A
        window manager may keep a new window from taking the focus on a busy
        machine; a user would then click it, and so does this."""
        has_focus = lambda: self.focused() == window and self.active() == window
        try:
            wait_for(has_focus, "the keyboard focus", timeout=5)
        except TimeoutError:
            self.activate(window)
            wait_for(has_focus, "the keyboard focus")
