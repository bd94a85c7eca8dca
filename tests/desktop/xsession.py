"""A real X session for the built program: Xvfb on a free display of its own,
a screen of any size, split into monitors where asked, a window manager (any
of windowmanagers.WINDOW_MANAGERS, or none, also one started later), a session
bus of its own, the program started as a user starts it, and the user's
hands: keys, clicks, drags and moves, through xdotool.

Everything started here is ended by its process id. Nothing sleeps for a fixed
time: every wait polls for the state it waits for, up to a deadline; that
something does not happen is shown by a round trip through the program and
the window manager after its cause (round_trip). What the session looks at
(windows, their places, frames and properties, the focus, pictures) it asks
the X server itself through python3-xlib, on a connection of its own.
"""

import os
import select
import socket
import struct
import subprocess
import time

from design import TITLE
from session import BUS_CONFIG, DEADLINE, Session, end, start_bus, wait_for
from windowmanagers import OPENBOX_SETTINGS, TWM_SETTINGS, WINDOW_MANAGERS
from xquery import XQueries

# The X servers' locks and sockets, as every X server and client on the
# machine finds them.
LOCK = "/tmp/.X{}-lock"
SOCKET = "/tmp/.X11-unix/X{}"
# Where the search for a free display starts: above those a person's own
# servers take.
FIRST_DISPLAY = 20
# How many round trips a window that is not where it belongs must stay
# unchanged through to count as settled there: the program answers the
# frame's news in a turn of its event loop of its own, and a window manager
# may build a frame in steps of its own.
SETTLED = 3

__all__ = ["BUS_CONFIG", "DEADLINE", "OPENBOX_SETTINGS", "TITLE", "TWM_SETTINGS",
           "WINDOW_MANAGERS", "Monitor", "Picture", "XSession", "end", "lock_holder", "start_bus",
           "wait_for"]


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


class XSession(Session, XQueries):
    session_type = "x11"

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
        self.window_manager = None
        self.window_manager_name = None
        self._x = None
        self._root = None
        self._redirected = set()
        self._settings_owner = None
        super().__init__(bus_services)
        try:
            self._start_server()
            # Keys do not repeat: on a busy machine the release of a key that
            # xdotool types may come later than the server's repeat delay.
            self.run("xset", "r", "off")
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
        manager = WINDOW_MANAGERS[name]
        if name == "scripted":
            # The tests' own, in this process, driven by the test's steps.
            from scriptedwm import ScriptedWindowManager

            self.window_manager = ScriptedWindowManager(self.display)
            self.window_manager_name = name
            self.window_manager_round_trip()
            return
        for helper in manager.helpers:
            self.spawn(helper, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        config = os.path.join(self.home, f"{name}.conf")
        if manager.settings:
            with open(config, "w", encoding="utf-8") as text:
                text.write(manager.settings(config))
        self.window_manager = self.spawn(
            *(part.format(config=config) for part in manager.command),
            env=dict(self.env, **manager.environment),
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.window_manager_name = name
        # What makes it the window manager is that it holds the redirection
        # of the root window's children: from then on every window that asks
        # to be mapped or moved waits for it. Those that speak EWMH name
        # themselves early in their start and work out the work area last;
        # windows mapped before that can go unmanaged on a busy machine.
        ready = lambda: self.redirected_root() and all(
            self.cardinals(self.root(), name) for name in manager.ready)
        try:
            wait_for(lambda: self.window_manager.poll() is None and ready(), "the window manager")
        except TimeoutError as timeout:
            if self.window_manager.poll() is not None:
                raise RuntimeError(f"{name} ended with {self.window_manager.returncode}") from None
            raise timeout
        # They go on setting up after that (openbox grabs its keys after it
        # has worked out the work area, and Alt+F4 pressed before goes to the
        # window); a request answered from the window manager's event loop
        # comes back only once all of that is done.
        self.window_manager_round_trip()

    @property
    def manager(self):
        """What the tests know of the session's window manager, or None."""
        return WINDOW_MANAGERS.get(self.window_manager_name)

    @property
    def announces_frames(self):
        """Whether the window manager announces the frame it puts around a
        window."""
        return bool(self.manager and self.manager.announces)

    @property
    def takes_ewmh(self):
        """Whether the window manager takes EWMH requests and keeps count of
        the active window."""
        return bool(self.manager and self.manager.ewmh)

    def close(self):
        if self.window_manager_name == "scripted":
            self.window_manager.close()
        elif self.manager and self.manager.killed and self.window_manager.poll() is None:
            self.window_manager.kill()
            self.window_manager.wait()
        if self._x is not None:
            try:
                self._x.close()
            except Exception:
                pass  # the server has gone already
            self._x = None
        super().close()

    # -- the program -------------------------------------------------------

    def start(self, program, *arguments, title=TITLE):
        """Starts the program and waits until its window is on the screen."""
        process = self.spawn(program, *arguments, stdout=subprocess.PIPE,
                             stderr=subprocess.STDOUT, text=True)
        try:
            window = self.wait_for_window(title, pid=process.pid)
        except TimeoutError as timeout:
            state = "running" if process.poll() is None else f"ended with {process.returncode}"
            manager = getattr(self, "window_manager", None)
            manager = "none" if manager is None else ("running" if manager.poll() is None
                                                      else f"ended with {manager.returncode}")
            raise TimeoutError(f"{timeout}: the program is {state}; the window manager is "
                               f"{manager}; windows: {self.describe_windows()}") from None
        return process, window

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
        all, less the invisible borders of a manager whose frame window holds
        them (it then draws the frame it announces). x, y, width, height."""
        # The tests' own window manager tells of the frames it draws itself.
        borders = self.manager and self.manager.invisible_borders
        if self.window_manager_name == "scripted":
            borders = self.window_manager.invisible_borders
        if borders and self.frame_extents(window):
            return self.frame_geometry(window)
        return self.outer_geometry(self.top_level(window))

    def monitor_of(self, window, frame=None):
        """The monitor that holds the window, frame and all (the frame
        given, where it is): the one that holds most of it, the first of them
        where two hold as much."""
        frame = frame or self.frame_geometry(window)
        if len(self.monitor_list) == 1:
            return self.monitor_list[0]
        return max(self.monitor_list, key=lambda monitor: monitor.overlap(*frame))

    def free_area(self):
        """What the panels leave of the screen (_NET_WORKAREA, of the first
        desktop): x, y, width, height; the whole screen where no one tells."""
        found = self.cardinals(self.root(), "_NET_WORKAREA")
        return tuple(found[:4]) if len(found) >= 4 else (0, 0, self.width, self.height)

    def home_monitor(self):
        """Where a new window belongs: the primary monitor, or the first where
        none is primary."""
        return next((m for m in self.monitor_list if m.primary), self.monitor_list[0])

    def centring_offset(self, window, monitor=None, drawn=False):
        """How far the middle of the window, frame and all (the frame drawn,
        where asked, else the one announced), stands from the middle of the
        monitor (the one that holds the window unless told): right and down
        are positive."""
        x, y, width, height = frame = (self.drawn_frame_geometry if drawn
                                       else self.frame_geometry)(window)
        monitor = monitor or self.monitor_of(window, frame)
        return (x + width / 2 - (monitor.x + monitor.width / 2),
                y + height / 2 - (monitor.y + monitor.height / 2))

    def frame_middle(self, window):
        """The middle of the window, frame and all."""
        x, y, width, height = self.frame_geometry(window)
        return (x + width / 2, y + height / 2)

    def centred(self, window, monitor=None, drawn=False):
        """Whether the window, frame and all, stands in the middle of the
        monitor (the one that holds it unless told), to a pixel."""
        if not self.framed(window):
            return False
        return all(abs(offset) <= 1 for offset in self.centring_offset(window, monitor, drawn))

    def wait_until_settled(self, window, timeout=DEADLINE):
        """Waits until the window is framed (where a window manager frames)
        and stays where it is, frame and client area, through SETTLED round
        trips: the program and the window manager have done placing it."""
        state = lambda: (self.framed(window), self.frame_geometry(window),
                         self.client_geometry(window))
        end = time.monotonic() + timeout
        seen = [state()]
        while not (seen[0][0] and len(seen) > SETTLED and len(set(seen)) == 1):
            if time.monotonic() > end:
                raise TimeoutError(f"the window never settled in {timeout:g} s: its frame "
                                   f"{seen[-1][1]}, framed {seen[-1][0]}")
            self.round_trip(window)
            seen = seen[-SETTLED:] + [state()]

    def wait_until_centred(self, window, monitor=None, timeout=DEADLINE, drawn=False):
        """Waits until the window stands centred, and fails once it has
        settled elsewhere: framed or not, with its frame and client area
        where they were before SETTLED round trips through the program and
        the window manager (round_trip), each of which has done all that
        either was asked meanwhile."""
        monitor = monitor or self.monitor_of(window)
        geometry = self.drawn_frame_geometry if drawn else self.frame_geometry
        state = lambda: (self.framed(window), geometry(window), self.client_geometry(window))
        end = time.monotonic() + timeout
        seen = []
        while not self.centred(window, monitor, drawn):
            seen = seen[-SETTLED:] + [state()]
            settled = len(seen) > SETTLED and len(set(seen)) == 1
            if settled or time.monotonic() > end:
                framed = "framed" if seen[-1][0] else "not framed"
                how = "settled" if settled else f"was not centred in {timeout:g} s"
                raise TimeoutError(
                    f"the window {how}: its frame {seen[-1][1]} ({framed}) stands "
                    f"{self.centring_offset(window, monitor, drawn)} from the middle of the "
                    f"monitor {monitor}")
            self.round_trip(window)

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
        if self.takes_ewmh:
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
        if self.takes_ewmh:
            self.run("xdotool", "windowactivate", "--sync", window)
        else:
            self.run("xdotool", "windowmap", "--sync", window)

    def click(self, window, x, y):
        """Clicks at a point of the window's client area."""
        self.run("xdotool", "mousemove", "--window", window, str(x), str(y), "click", "1")

    def point_at(self, x, y):
        """Moves the pointer to a point of the screen."""
        self.run("xdotool", "mousemove", str(x), str(y))

    def drag(self, start, to):
        """Drags with the first button from one point of the screen to
        another, one step at a time: the window manager takes a drag in its
        own steps, press, first motion (10 pixels up and left), motion and
        release."""
        self.point_at(*start)
        self.run("xdotool", "mousedown", "1")
        self.point_at(start[0] - 10, start[1] - 10)
        self.point_at(*to)
        self.run("xdotool", "mouseup", "1")

    def move_window(self, window, x, y):
        """Asks the window manager to move the window, as a user's tool does
        (xdotool windowmove: a configure request of the window)."""
        self.run("xdotool", "windowmove", window, str(x), str(y))

    def close_window(self, window):
        """Closes the window through the window manager, as its close button
        does (_NET_CLOSE_WINDOW)."""
        self.run("wmctrl", "-i", "-c", window)

    def wait_for_focus(self, window):
        """Waits until the window has the keyboard focus and, where the window
        manager keeps count of it (_NET_ACTIVE_WINDOW), is its active window,
        which its key bindings act on. A window manager may keep a new window
        from taking the focus on a busy machine; a user would then click it,
        and so does this. Without a window manager the window is given the
        focus at once, as no one else would give it."""
        has_focus = lambda: self.focused() == window and (not self.takes_ewmh
                                                          or self.active() == window)
        if self.window_manager is None and not has_focus():
            self.activate(window)
        try:
            wait_for(has_focus, "the keyboard focus", timeout=5)
        except TimeoutError:
            self.activate(window)
            wait_for(has_focus, "the keyboard focus")
        # Qt gives the keys it reads to the window it knows has the focus:
        # once it has read the news of the focus.
        for _ in range(3):
            self.ping(window)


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
