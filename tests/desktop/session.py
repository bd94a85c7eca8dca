"""What every desktop session of the tests has, X or Wayland: a home and a
runtime folder of its own, an environment cleared of what the machine's own
desktop would hand the program, a session bus of its own, and the processes
it starts, each ended by its process id when the session closes.

Nothing sleeps for a fixed time: every wait polls for the state it waits for,
up to a deadline. The deadline only says when to give up on a state that
never comes; a busy machine (every core loaded, tests side by side) may take
many times as long as an idle one to start a program, so it is generous.
"""

import os
import shutil
import signal
import subprocess
import tempfile
import time

DEADLINE = 60.0

# What a desktop of the machine's own would hand the program: its displays,
# its buses and session manager, its scale and density settings, its
# desktop's name and theme, and the accessibility switches. A session sets
# what it has itself.
CLEARED = (
    "DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "XAUTHORITY",
    "DBUS_SESSION_BUS_ADDRESS", "SESSION_MANAGER", "AT_SPI_BUS_ADDRESS",
    "QT_QPA_PLATFORM", "QT_QPA_PLATFORMTHEME", "QT_STYLE_OVERRIDE",
    "QT_FONT_DPI", "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_ENABLE_HIGHDPI_SCALING",
    "QT_AUTO_SCREEN_SCALE_FACTOR", "QT_DEVICE_PIXEL_RATIO", "QT_USE_PHYSICAL_DPI",
    "QT_SCALE_FACTOR_ROUNDING_POLICY", "QT_ACCESSIBILITY", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON",
    "GDK_SCALE", "GDK_DPI_SCALE", "GSETTINGS_BACKEND",
    "XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP", "DESKTOP_SESSION", "XDG_SESSION_TYPE",
    "KDE_FULL_SESSION", "KDE_SESSION_VERSION", "GNOME_DESKTOP_SESSION_ID",
)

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


def start_bus(spawn, folder, services=False):
    """Starts a session bus of a session's own with spawn(), listening in the
    folder; without services it starts nothing on demand. Returns the bus's
    process and its address."""
    if services:
        config = "--session"
    else:
        path = os.path.join(folder, "bus.conf")
        with open(path, "w", encoding="utf-8") as text:
            text.write(BUS_CONFIG.format(folder=folder))
        config = f"--config-file={path}"
    read_end, write_end = os.pipe()
    bus = spawn("dbus-daemon", config, "--nofork", "--nosyslog", f"--print-address={write_end}",
                pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as announcement:
        address = announcement.readline().strip()
    if not address:
        raise RuntimeError("the session bus did not start")
    return bus, address


def end(processes):
    """Ends the processes a session started, the last started first, each by
    its process id: politely, and by force after five seconds."""
    for process in reversed(processes):
        if process.stdout:
            process.stdout.close()
        if process.poll() is None:
            process.send_signal(signal.SIGTERM)
            try:
                process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
    processes.clear()


class Session:
    """The common ground of a desktop session. A subclass starts its
    display server in start() and ends what it holds beyond its processes
    in close()."""

    prefix = "kalvero-session-"
    session_type = None

    def __init__(self, bus_services=False):
        self.processes = []
        self.home = tempfile.mkdtemp(prefix=self.prefix)
        self.env = dict(os.environ)
        for name in CLEARED:
            self.env.pop(name, None)
        self.runtime = os.path.join(self.home, "runtime")
        os.mkdir(self.runtime, 0o700)
        self.env.update(HOME=self.home, XDG_RUNTIME_DIR=self.runtime,
                        XDG_CONFIG_HOME=os.path.join(self.home, ".config"))
        if self.session_type:
            self.env["XDG_SESSION_TYPE"] = self.session_type
        # Without services, the session bus starts nothing on demand: a
        # program asking for the accessibility bus is told at once that there
        # is none, instead of waiting, on a busy machine for many seconds,
        # for one to be launched.
        try:
            self.bus, self.env["DBUS_SESSION_BUS_ADDRESS"] = start_bus(self.spawn, self.home,
                                                                       bus_services)
        except BaseException:
            self.close()
            raise

    def spawn(self, *command, env=None, **options):
        process = subprocess.Popen(command, env=env or self.env, stdin=subprocess.DEVNULL,
                                   **options)
        self.processes.append(process)
        return process

    def run(self, *command, input=None, check=True, timeout=DEADLINE):
        return subprocess.run(command, env=self.env, input=input, text=True, check=check,
                              capture_output=True, timeout=timeout).stdout

    def close(self):
        end(self.processes)
        shutil.rmtree(self.home, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.close()
