"""A real X session for the built program: Xvfb on a free display of its own,
a screen of any size, split into monitors where asked, a window manager
(openbox, twm, icewm, fluxbox, or none, also one started later), a session bus
of its own, the program started as a user starts it, and xdotool for the
user's hands.

Everything started here is ended by its process id. Nothing sleeps for a fixed
time: every wait polls for the state it waits for, up to a deadline; that
something does not happen is shown by a round trip through the program and
the window manager after its cause (round_trip). The round trips and the
pictures of windows talk to the X server through python3-xlib.
"""

import os
import re
import select
import shutil
import signal
import socket
import struct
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

# twm as the tests run it. Windows without a position of their own go
# somewhere at once instead of waiting for the user to drag out their place;
# the program gives its own. A window being dragged moves with the pointer,
# and twm never grabs the server, which would stop every other client until
# the drag ends. Xvfb may lack the core font "variable" that twm takes by
# default, and twm gives up without it.
TWM_CONFIG = """RandomPlacement
OpaqueMove
NoGrabServer
BorderWidth 2
TitleFont "fixed"
ResizeFont "fixed"
MenuFont "fixed"
IconFont "fixed"
IconManagerFont "fixed"
"""

# The window managers a session can have: whether each announces its frame
# on the window (_NET_FRAME_EXTENTS) and takes the EWMH requests, such as
# _NET_ACTIVE_WINDOW, that xdotool's windowactivate sends.
WINDOW_MANAGERS = {"openbox": True, "twm": False, "icewm": True, "fluxbox": True,
                   "scripted": False}

# The X servers' locks and sockets, as every X server and client on the
# machine finds them.
LOCK = "/tmp/.X{}-lock"
SOCKET = "/tmp/.X11-unix/X{}"
# Where the search for a free display starts: above those a person's own
# servers take.
FIRST_DISPLAY = 20


# Debian's openbox settings, which a session's own start from.
OPENBOX_SETTINGS = "/etc/xdg/openbox/rc.xml"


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


def display_taken(number):
    """Whether an X server holds the display number: its lock, or a server
    that answers on its socket (one started with -displayfd keeps no lock)."""
    if os.path.exists(LOCK.format(number)):
        return True
    for address in ("\0" + SOCKET.format(number), SOCKET.format(number)):
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as client:
            if client.connect_ex(address) == 0:
                return True
    return False


def lock_holder(number):
    """The process id in the display's lock, or None."""
    try:
        with open(LOCK.format(number), encoding="ascii") as lock:
            return int(lock.read().strip())
    except (OSError, ValueError):
        return None


class Monitor:
    """A monitor of the screen: where it stands, in screen pixels, and
    whether it is the primary one."""

    def __init__(self, x, y, width, height, primary=False, name=None):
        self.x, self.y, self.width, self.height = x, y, width, height
        self.primary = primary
        self.name = name

    def overlap(self, x, y, width, height):
        across = min(x + width, self.x + self.width) - max(x, self.x)
        down = min(y + height, self.y + self.height) - max(y, self.y)
        return max(0, across) * max(0, down)

    def __repr__(self):
        primary = " primary" if self.primary else ""
        return f"{self.name or 'monitor'} {self.width}x{self.height}+{self.x}+{self.y}{primary}"


class XSession:
    def __init__(self, dpi=96, width=1024, height=768, window_manager=True,
                 bus_services=False, monitors=None, settings_manager=False, window_scale=None):
        """monitors: the RandR monitors the screen is split into, as Monitor
        objects; without them the screen is one monitor. settings_manager: the
        session has a desktop's settings manager (XSETTINGS), through which
        set_density() changes the density while programs run. window_scale:
        the whole-number scale of windows that the settings manager publishes
        beside the density (Gdk/WindowScalingFactor), as GNOME's and Plasma's
        do; with it the session has a settings manager."""
        self.dpi = dpi
        self.window_scale = window_scale
        self.width = width
        self.height = height
        self.processes = []
        self.window_manager = None
        self.window_manager_name = None
        self._x = None
        self._root = None
        self._redirected = set()
        self._settings_owner = None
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
            self._set_monitors(monitors)
            if settings_manager or window_scale is not None:
                self._start_settings_manager()
            if window_manager:
                self.start_window_manager("openbox" if window_manager is True
                                          else window_manager)
        except BaseException:
            self.close()
            raise

    # -- the desktop's settings --------------------------------------------

    def _start_settings_manager(self):
        """Takes the XSETTINGS selection of the screen with a window of the
        session's own connection, as a desktop's settings daemon does, and
        announces it. Programs look for the manager as they start."""
        from Xlib import X
        from Xlib.protocol import event

        connection = self._xlib()
        root = connection.screen().root
        self._settings_owner = root.create_window(-10, -10, 1, 1, 0, X.CopyFromParent)
        self._settings_serial = 0
        self._publish_settings()
        selection = connection.intern_atom("_XSETTINGS_S0")
        self._settings_owner.set_selection_owner(selection, X.CurrentTime)
        root.send_event(event.ClientMessage(
            window=root, client_type=connection.intern_atom("MANAGER"),
            data=(32, [X.CurrentTime, selection, self._settings_owner.id, 0, 0])),
            event_mask=X.StructureNotifyMask)
        connection.flush()
        if connection.get_selection_owner(selection) != self._settings_owner:
            raise RuntimeError("another settings manager holds the screen's settings")

    def _publish_settings(self):
        """Writes the settings, Xft/DPI (in 1024ths of a dot per inch), and the
        window scale and a theme where the session has a window scale, into the
        manager's window, for the programs that watch it."""
        values = {b"Xft/DPI": self.dpi * 1024}
        if self.window_scale is not None:
            # Among others, as a desktop publishes it.
            values[b"Net/ThemeName"] = b"Adwaita"
            values[b"Gdk/WindowScalingFactor"] = self.window_scale
        settings = struct.pack("<B3xII", 0, self._settings_serial, len(values))
        pad = lambda data: data + b"\0" * (-len(data) % 4)
        for name, value in values.items():
            text = isinstance(value, bytes)
            settings += (struct.pack("<BxH", 1 if text else 0, len(name)) + pad(name)
                         + struct.pack("<I", self._settings_serial)
                         + (struct.pack("<I", len(value)) + pad(value) if text
                            else struct.pack("<i", value)))
        atom = self._x.intern_atom("_XSETTINGS_SETTINGS")
        self._settings_owner.change_property(atom, atom, 8, settings)
        self._x.flush()

    def set_density(self, dpi):
        """Changes the screen's density while the session runs, as a desktop's
        settings daemon does when the user changes the text size: Xft.dpi in
        the X resources, which programs read as they start, and Xft/DPI in
        the settings, which running programs follow."""
        if self._settings_owner is None:
            raise RuntimeError("the session has no settings manager")
        self.dpi = dpi
        self.run("xrdb", "-merge", input=f"Xft.dpi: {dpi}\n")
        self._settings_serial += 1
        self._publish_settings()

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
        self.bus, self.env["DBUS_SESSION_BUS_ADDRESS"] = start_bus(self.spawn, self.home,
                                                                   services)

    def _start_server(self):
        """Starts Xvfb on the first display that no X server holds. Xvfb takes
        the display's lock itself, and gives up where another server has taken
        it meanwhile or answers on one of its sockets (-nopn); the next number
        is tried then. (With -displayfd Xvfb would choose the number itself,
        but then it keeps no lock, and a server started later may take the
        same number.)"""
        for number in range(FIRST_DISPLAY, FIRST_DISPLAY + 1000):
            if display_taken(number):
                continue
            server = self.spawn("Xvfb", f":{number}", "-screen", "0",
                                f"{self.width}x{self.height}x24", "-nolisten", "tcp", "-nopn",
                                "-noreset", stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            wait_for(lambda: server.poll() is not None or self._answers(server, number), "Xvfb")
            if server.poll() is None:
                self.server = server
                self.display = f":{number}"
                self.env["DISPLAY"] = self.display
                return
            self.processes.remove(server)
            end([server])
        raise RuntimeError("Xvfb found no free display")

    @staticmethod
    def _answers(server, number):
        """Whether the server holds the display's lock and answers on its
        socket."""
        if lock_holder(number) != server.pid:
            return False
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as client:
            return client.connect_ex(SOCKET.format(number)) == 0

    def _set_monitors(self, monitors):
        """Splits the screen into RandR monitors, the first on the screen's
        one output, the others on none, as two monitors side by side on one
        graphics card's output look to programs. Qt takes each for a screen."""
        if not monitors:
            self.monitor_list = [Monitor(0, 0, self.width, self.height, primary=True)]
            return
        # RandR's size in millimetres, at the session's density.
        millimetres = lambda pixels: round(pixels * 25.4 / self.dpi)
        for index, monitor in enumerate(monitors):
            name = ("*" if monitor.primary else "") + (monitor.name or f"M{index + 1}")
            self.run("xrandr", "--setmonitor", name,
                     f"{monitor.width}/{millimetres(monitor.width)}x"
                     f"{monitor.height}/{millimetres(monitor.height)}+{monitor.x}+{monitor.y}",
                     "screen" if index == 0 else "none")
        self.monitor_list = list(monitors)

    def start_window_manager(self, name="openbox"):
        """Starts the window manager, also in a session whose windows are
        already on the screen, and waits until it takes new windows."""
        if name not in WINDOW_MANAGERS:
            raise ValueError(f"no window manager {name!r}")
        if self.window_manager is not None:
            raise RuntimeError(f"the session has {self.window_manager_name} already")
        if name == "scripted":
            # The tests' own, in this process, driven by the test's steps.
            from scriptedwm import ScriptedWindowManager

            self.window_manager = ScriptedWindowManager(self.display)
            self.window_manager_name = name
            self.window_manager_round_trip()
            return
        if name == "twm":
            config = os.path.join(self.home, "twmrc")
            with open(config, "w", encoding="utf-8") as text:
                text.write(TWM_CONFIG)
            self.window_manager = self.spawn("twm", "-f", config, stdout=subprocess.DEVNULL,
                                             stderr=subprocess.DEVNULL)
            # twm names itself nowhere. What makes it the window manager is that
            # it holds the redirection of the root window's children: from then
            # on every window that asks to be mapped or moved waits for twm. The
            # server tells which events anyone selects on the root window; no
            # client but the window manager selects that one.
            ready = lambda: "SubstructureRedirect" in self.run("xwininfo", "-root", "-events",
                                                                check=False)
        else:
            if name == "openbox":
                # The system's settings, less the animation of minimise and
                # restore: a window that is restored slides back to its place
                # for a moment, and where it stands during that says nothing.
                with open(OPENBOX_SETTINGS, encoding="utf-8") as text:
                    settings = text.read().replace("<animateIconify>yes</animateIconify>",
                                                   "<animateIconify>no</animateIconify>")
                config = os.path.join(self.home, "openbox.xml")
                with open(config, "w", encoding="utf-8") as text:
                    text.write(settings)
                command = ["openbox", "--sm-disable", "--config-file", config]
            elif name == "icewm":
                # icewm alone, with its task bar, as its defaults have it;
                # without the session that would start a background and a
                # tray beside it.
                command = ["icewm"]
            else:
                # fluxbox with the defaults it writes into the session's home.
                command = ["fluxbox"]
            self.window_manager = self.spawn(*command, stdout=subprocess.DEVNULL,
                                             stderr=subprocess.DEVNULL)
            # Each names itself early in its start and works out the work
            # area last; windows mapped before that can go unmanaged on a
            # busy machine.
            ready = lambda: ("window id" in self.run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK",
                                                     check=False)
                             and "_NET_WORKAREA(CARDINAL) =" in self.run(
                                 "xprop", "-root", "_NET_WORKAREA", check=False))
        self.window_manager_name = name
        try:
            wait_for(lambda: self.window_manager.poll() is None and ready(), "the window manager")
        except TimeoutError as timeout:
            if self.window_manager.poll() is not None:
                raise RuntimeError(f"{name} ended with {self.window_manager.returncode}") from None
            raise timeout
        # Both go on setting up after that (openbox grabs its keys after it
        # has worked out the work area, and Alt+F4 pressed before goes to the
        # window); a request answered from the window manager's event loop
        # comes back only once all of that is done.
        self.window_manager_round_trip()

    @property
    def announces_frames(self):
        """Whether the window manager announces the frame it puts around a
        window, and takes EWMH requests."""
        return WINDOW_MANAGERS.get(self.window_manager_name, False)

    def close(self):
        if self.window_manager_name == "scripted":
            self.window_manager.close()
        if self._x is not None:
            self._x.close()
            self._x = None
        end(self.processes)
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
        extents = self.cardinals(window, "_NET_FRAME_EXTENTS")
        return tuple(extents) if len(extents) == 4 else None

    def _values(self, window, name):
        """The values of a property of the window as xprop lists them; none
        where it is not set."""
        found = re.search(r"= (.*)", self.run("xprop", "-id", window, name, check=False))
        return [value for value in found.group(1).split(", ") if value] if found else []

    def atoms(self, window, name):
        """The names in an atom list property of the window, such as
        _NET_WM_STATE or _NET_WM_ALLOWED_ACTIONS."""
        return set(self._values(window, name))

    def cardinals(self, window, name):
        """The numbers of a property of the window, such as _MOTIF_WM_HINTS."""
        return [int(n, 0) for n in self._values(window, name)]

    def size_hints(self, window):
        """The window's WM_NORMAL_HINTS as xprop words them: {"minimum size":
        (width, height), ...}."""
        text = self.run("xprop", "-id", window, "WM_NORMAL_HINTS", check=False)
        return {name: (int(width), int(height)) for name, width, height in
                re.findall(r"program specified (\w+ size): (\d+) by (\d+)", text)}

    def mapped_descendants(self, window, name=None):
        """The mapped windows inside the window, depth first, as (id, name):
        a window manager's own windows, such as its buttons, where it names
        them. With a name, only those of that name."""
        from Xlib import X

        found = []
        pending = [self._xlib().create_resource_object("window", int(window))]
        while pending:
            for child in pending.pop().query_tree().children:
                if child.get_attributes().map_state != X.IsViewable:
                    continue
                child_name = child.get_wm_name()
                if name is None or child_name == name:
                    found.append((str(child.id), child_name))
                pending.append(child)
        return found

    def children(self, window):
        """The windows inside the window, mapped or not."""
        target = self._xlib().create_resource_object("window", int(window))
        return [str(child.id) for child in target.query_tree().children]

    def root(self):
        if self._root is None:
            info = self.run("xwininfo", "-root", "-int")
            self._root = re.search(r"Window id: (\d+)", info).group(1)
        return self._root

    def parent(self, window):
        """The window that holds the window, or None for the root window."""
        info = self.run("xwininfo", "-tree", "-id", window)
        parent = int(re.search(r"Parent window id: (0x[0-9a-f]+)", info).group(1), 16)
        return None if parent == 0 else str(parent)

    def top_level(self, window):
        """The child of the root window that holds the window: the window
        manager's frame, or the window itself where no one framed it."""
        while (parent := self.parent(window)) not in (self.root(), None):
            window = parent
        return window

    def outer_geometry(self, window):
        """The window on the screen with its border: x, y, width, height.
        xwininfo's upper-left corner is the border's; its width and height
        are the inside's."""
        info = self.run("xwininfo", "-id", window)
        value = lambda name: int(re.search(name + r":\s+(-?\d+)", info).group(1))
        border = value("Border width")
        return (value("Absolute upper-left X"), value("Absolute upper-left Y"),
                value("Width") + 2 * border, value("Height") + 2 * border)

    def framed(self, window):
        """Whether the window manager, if there is one, has framed the window."""
        if self.window_manager is None:
            return True
        if self.announces_frames:
            return self.frame_extents(window) is not None
        return self.top_level(window) != window

    def frame_geometry(self, window):
        """The window with the window manager's frame: x, y, width, height.
        A frame that the window manager announces is taken at its word; where
        it announces none, as twm does, the frame is the window's top-level
        ancestor, border and all."""
        extents = self.frame_extents(window)
        if extents is None:
            return self.outer_geometry(self.top_level(window))
        left, right, top, bottom = extents
        x, y, width, height = self.client_geometry(window)
        return x - left, y - top, width + left + right, height + top + bottom

    def drawn_frame_geometry(self, window):
        """The window with the frame the window manager has drawn around it,
        whatever it announces: the window's top-level ancestor, border and
        all. x, y, width, height."""
        return self.outer_geometry(self.top_level(window))

    def monitor_of(self, window):
        """The monitor that holds the window, frame and all: the one that
        holds most of it, the first of them where two hold as much."""
        frame = self.frame_geometry(window)
        return max(self.monitor_list, key=lambda monitor: monitor.overlap(*frame))

    def free_area(self):
        """What the panels leave of the screen (_NET_WORKAREA, of the first
        desktop): x, y, width, height; the whole screen where no one tells."""
        found = re.search(r"= (\d+), (\d+), (\d+), (\d+)",
                          self.run("xprop", "-root", "_NET_WORKAREA", check=False))
        return tuple(int(n) for n in found.groups()) if found else (0, 0, self.width,
                                                                    self.height)

    def home_monitor(self):
        """Where a new window belongs: the primary monitor, or the first where
        none is primary."""
        return next((m for m in self.monitor_list if m.primary), self.monitor_list[0])

    def centring_offset(self, window, monitor=None):
        """How far the middle of the window, frame and all, stands from the
        middle of the monitor (the one that holds the window unless told):
        right and down are positive."""
        x, y, width, height = self.frame_geometry(window)
        monitor = monitor or self.monitor_of(window)
        return (x + width / 2 - (monitor.x + monitor.width / 2),
                y + height / 2 - (monitor.y + monitor.height / 2))

    def centred(self, window, monitor=None):
        """Whether the window, frame and all, stands in the middle of the
        monitor (the one that holds it unless told)."""
        if not self.framed(window):
            return False
        return all(abs(offset) <= 1 for offset in self.centring_offset(window, monitor))

    def wait_until_centred(self, window, monitor=None, timeout=5):
        monitor = monitor or self.monitor_of(window)
        try:
            wait_for(lambda: self.centred(window, monitor), "the window to be centred",
                     timeout=timeout)
        except TimeoutError as timeout_error:
            framed = "framed" if self.framed(window) else "not framed"
            raise TimeoutError(
                f"{timeout_error}: its frame {self.frame_geometry(window)} ({framed}) stands "
                f"{self.centring_offset(window, monitor)} from the middle of the monitor "
                f"{monitor}") from None

    def transient_for(self, window):
        """The window that the window is a dialog of (WM_TRANSIENT_FOR), or None."""
        found = re.search(r"window id # (0x[0-9a-f]+)",
                          self.run("xprop", "-id", window, "WM_TRANSIENT_FOR", check=False))
        return str(int(found.group(1), 16)) if found else None

    def picture(self, window):
        """The window's client area as the program has drawn it, also where
        other windows cover it: the window is redirected offscreen (the X
        server's Composite extension, drawing it back automatically), and its
        picture is read from there."""
        from Xlib import X
        from Xlib.ext import composite

        target = self._xlib().create_resource_object("window", int(window))
        if window not in self._redirected:
            target.composite_redirect_window(composite.RedirectAutomatic)
            self._redirected.add(window)
        pixmap = target.composite_name_window_pixmap()
        try:
            size = target.get_geometry()
            image = pixmap.get_image(0, 0, size.width, size.height, X.ZPixmap, 0xFFFFFFFF)
        finally:
            pixmap.free()
        return Picture(size.width, size.height, image.data)

    def forget(self, window):
        """Forgets what was done to a window that is gone: the X server may
        give its id to a window made later."""
        self._redirected.discard(window)

    def screenshot(self, path, window=None):
        if window is None:
            self.run("import", "-window", "root", path)
        else:
            self.run("import", "-window", "root", "-crop", "{2}x{3}+{0}+{1}".format(
                *self.frame_geometry(window)), "+repage", path)

    # -- round trips -------------------------------------------------------

    def _xlib(self):
        """The session's own connection to the X server, through python3-xlib."""
        if self._x is None:
            from Xlib import X, display

            self._x = display.Display(self.display)
            # Errors come late, with the events; a wait that finds none of
            # what it waits for tells them.
            self._x_errors = []
            self._x.set_error_handler(lambda error, request: self._x_errors.append(error))
            root = self._x.screen().root
            # Qt sends its answer to a ping to the root window for those who
            # watch its structure.
            root.change_attributes(event_mask=X.StructureNotifyMask)
            self._probe = root.create_window(-10, -10, 1, 1, 0, X.CopyFromParent,
                                             event_mask=X.StructureNotifyMask)
            self._stamp = 0
            self._probe_width = 1
        return self._x

    def _next_event(self, matches, what, timeout=DEADLINE):
        connection = self._x
        end = time.monotonic() + timeout
        while True:
            while connection.pending_events():
                event = connection.next_event()
                if matches(event):
                    return event
            remaining = end - time.monotonic()
            if remaining <= 0:
                errors = f"; X errors: {self._x_errors}" if self._x_errors else ""
                raise TimeoutError(f"timed out waiting for {what}{errors}")
            select.select([connection], [], [], remaining)

    def ping(self, window):
        """Sends the window _NET_WM_PING and waits for the program's answer.
        Qt answers as it reads the ping, in order with the events before it."""
        from Xlib import X, protocol

        connection = self._xlib()
        self._stamp += 1
        stamp = self._stamp
        target = connection.create_resource_object("window", int(window))
        target.send_event(protocol.event.ClientMessage(
            window=target, client_type=connection.intern_atom("WM_PROTOCOLS"),
            data=(32, [connection.intern_atom("_NET_WM_PING"), stamp, int(window), 0, 0])),
            event_mask=0)
        connection.flush()
        root = connection.screen().root.id
        self._next_event(lambda event: event.type == X.ClientMessage and event.window.id == root
                         and event.data[1][1] == stamp and event.data[1][2] == int(window),
                         "the program to answer a ping")

    def window_manager_round_trip(self):
        """Returns once the window manager has done all that was asked of it
        before: a move of a window of the session's own, unmapped and out of
        sight, goes to the window manager like every other, and comes back
        only when it has handled the requests before it.

        openbox, just started, may have read a request off the connection
        before its event loop runs, and then sleeps on it until the next one
        comes; so the move is asked again, a little later each time, until
        the latest comes back."""
        from Xlib import X

        self._xlib()
        probe = self._probe.id
        end = time.monotonic() + DEADLINE
        patience = 0.1
        while True:
            # A move that changes nothing may come back as nothing.
            self._probe_width = width = 3 - self._probe_width
            self._probe.configure(width=width)
            self._x.flush()
            try:
                self._next_event(lambda event: event.type == X.ConfigureNotify
                                 and event.window.id == probe and event.width == width,
                                 "the window manager to answer",
                                 timeout=min(patience, end - time.monotonic()))
                return
            except TimeoutError:
                if time.monotonic() >= end:
                    raise
            patience *= 2

    def round_trip(self, window):
        """Returns once the program has handled everything that reached its
        window before, has drawn what that changed, and the window manager
        has done what the program asked of it in answer. Qt may answer a ping
        before it acts on an event it read along with it, and it paints in a
        later turn of its event loop; each ping answered is a turn of the
        loop, so it is pinged three times, one after the other."""
        for _ in range(3):
            self.ping(window)
        self.window_manager_round_trip()

    # -- the user's hands --------------------------------------------------

    def key(self, *keys):
        for key in keys:
            self.run("xdotool", "key", "--clearmodifiers", key)

    def activate(self, window):
        if self.announces_frames:
            self.run("xdotool", "windowactivate", "--sync", window)
        else:
            self.run("xdotool", "windowraise", window, "windowfocus", "--sync", window)

    def minimise(self, window):
        """Minimises the window through the window manager and waits until it
        is off the screen."""
        self.run("xdotool", "windowminimize", "--sync", window)

    def restore(self, window):
        """Brings a minimised window back, as a task bar or twm's icon does,
        and waits until it is on the screen."""
        if self.announces_frames:
            self.run("xdotool", "windowactivate", "--sync", window)
        else:
            self.run("xdotool", "windowmap", "--sync", window)

    def click(self, window, x, y):
        """Clicks at a point of the window's client area."""
        self.run("xdotool", "mousemove", "--window", window, str(x), str(y), "click", "1")

    def focused(self):
        return self.run("xdotool", "getwindowfocus", check=False).strip()

    def active(self):
        return self.run("xdotool", "getactivewindow", check=False).strip()

    def wait_for_focus(self, window):
        """Waits until the window has the keyboard focus and, where the window
        manager keeps count of it (_NET_ACTIVE_WINDOW), is its active window,
        which its key bindings act on. A window manager may keep a new window
        from taking the focus on a busy machine; a user would then click it,
        and so does this. Without a window manager the window is given the
        focus at once, as no one else would give it."""
        has_focus = lambda: self.focused() == window and (not self.announces_frames
                                                          or self.active() == window)
        if self.window_manager is None and not has_focus():
            self.activate(window)
        try:
            wait_for(has_focus, "the keyboard focus", timeout=5)
        except TimeoutError:
            self.activate(window)
            wait_for(has_focus, "the keyboard focus")


class Picture:
    """A window's picture as the X server holds it: four bytes a pixel, in
    the order blue, green, red and one unused."""

    def __init__(self, width, height, data):
        if len(data) != width * height * 4:
            raise ValueError("not a picture of 32 bits a pixel")
        self.width = width
        self.height = height
        self.data = bytes(data)

    def rgb(self, x, y):
        offset = (y * self.width + x) * 4
        blue, green, red = self.data[offset:offset + 3]
        return red, green, blue

    def area(self, x, y, width, height):
        """The pixels of a rectangle, row by row, as (red, green, blue)."""
        return [[self.rgb(column, row) for column in range(x, x + width)]
                for row in range(y, y + height)]
