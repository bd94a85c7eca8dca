"""A Wayland desktop for the built program: Weston on its headless backend in
a runtime folder of its own, with or without Xwayland beside it, a session bus
of its own, and the program started as a user starts it there.

The headless backend has no input device, so nothing there types or clicks;
the program is worked through the accessibility bus instead. Where the hands
of a user are wanted, Weston runs on its X11 backend instead, as a window
filling an Xvfb of its own (WestonWithInput): xdotool's keys and clicks on
that Xvfb reach Weston as a keyboard and a mouse, and Weston's debug stream
tells where it shows each window.

Everything started here is ended by its process id. Nothing sleeps for a fixed
time: every wait polls for the state it waits for, up to a deadline.
"""

import multiprocessing
import os
import re
import socket
import subprocess
import traceback

from session import DEADLINE, Session, wait_for
from xquery import XDisplay
from xsession import XSession, lock_holder

# The runtime folder is the session's own, so this name is free in it.
SOCKET = "wayland-0"


class WestonSession(Session):
    prefix = "kalvero-wayland-"
    session_type = "wayland"

    def __init__(self, xwayland=False, width=1024, height=768, scale=1):
        """scale: the output's scale, device pixels to a surface pixel."""
        self.width = width
        self.scale = scale
        self.height = height
        self.display = None
        self._x_session = None
        # The bus starts nothing on demand; the accessibility bus is started
        # by hand.
        super().__init__()
        # The accessibility bus keeps its switch in the settings; held in
        # memory, they need no settings service on the bus.
        self.env["GSETTINGS_BACKEND"] = "memory"
        try:
            self._start_compositor(xwayland)
        except BaseException:
            self.close()
            raise

    def _backend(self):
        """The compositor's backend and shell, and its environment."""
        return ["--backend=headless-backend.so"], self.env

    def _start_compositor(self, xwayland):
        self.log = os.path.join(self.home, "weston.log")
        backend, environment = self._backend()
        # Keys do not repeat: on a busy machine a key's release may reach
        # the program long after its press, and a repeated Return would
        # press on where the first one was meant.
        config = os.path.join(self.home, "weston.ini")
        with open(config, "w", encoding="utf-8") as text:
            text.write("[keyboard]\nrepeat-rate=0\n")
        command = ["weston", *backend, "--use-pixman", f"--config={config}", f"--socket={SOCKET}",
                   f"--width={self.width}", f"--height={self.height}", "--idle-time=0",
                   f"--log={self.log}", f"--scale={self.scale}"]
        if xwayland:
            command.append("--xwayland")
        self.compositor = self.spawn(*command, env=environment, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        path = os.path.join(self.runtime, SOCKET)
        wait_for(lambda: self._answers(path), "the compositor's socket")
        self.env["WAYLAND_DISPLAY"] = SOCKET
        if xwayland:
            # Weston takes the first X display that has neither a lock nor a
            # server answering on its socket, holds its lock itself, and
            # starts Xwayland on it when the first X client connects.
            self.display = wait_for(
                lambda: (re.findall(r"xserver listening on display (:\d+)",
                                    self.compositor_log()) or [None])[0],
                "Xwayland's display")
            holder = lock_holder(int(self.display[1:]))
            if holder != self.compositor.pid:
                raise RuntimeError(f"the display {self.display} that weston took is locked by "
                                   f"{holder}, not by weston")
            self.env["DISPLAY"] = self.display

    def _answers(self, path):
        if self.compositor.poll() is not None:
            raise RuntimeError(f"weston ended with {self.compositor.returncode}:\n"
                               + self.compositor_log())
        with socket.socket(socket.AF_UNIX) as connection:
            try:
                connection.connect(path)
            except OSError:
                return False
        return True

    def compositor_log(self):
        try:
            with open(self.log, encoding="utf-8", errors="replace") as text:
                return text.read()
        except FileNotFoundError:
            return ""

    def close(self):
        super().close()
        if self._x_session is not None:
            self._x_session.close()

    def x_windows(self, pid):
        """The process's viewable windows on Xwayland, by title, each as its
        id, WM_CLASS and the window it is a dialog of (with that window's
        title). Asked on a connection of its own, which the call closes."""
        with XDisplay(self.display) as x:
            found = {}
            for window in x._viewable():
                title = x.name(window)
                if title and x.pid(window.id) == pid:
                    owner = x.transient_for(window.id)
                    found[title] = {"id": window.id, "class": x.strings(window.id, "WM_CLASS"),
                                    "transient for": owner and (int(owner), x.name(owner))}
            return found

    # -- the program -------------------------------------------------------

    def start(self, program, **environment):
        """Starts the program with what it writes kept in a file, which
        output() reads back."""
        self.program_output = os.path.join(self.home, "program.out")
        with open(self.program_output, "w", encoding="utf-8") as output:
            return self.spawn(program, env=dict(self.env, **environment), stdout=output,
                              stderr=subprocess.STDOUT)

    def output(self):
        with open(self.program_output, encoding="utf-8", errors="replace") as text:
            return text.read()

    def wait_for_exit(self, process, timeout=DEADLINE):
        try:
            return process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise TimeoutError("the program did not end") from None


class WestonWithInput(WestonSession):
    """Weston on its X11 backend, its output a window filling an Xvfb of its
    own, with the kiosk shell: a click on a window gives it the keyboard, as
    GNOME and Plasma do. (Weston's own desktop shell gives the keyboard to a
    window's last dialog instead.) The X session is only Weston's screen and
    the user's hands; the program sees Wayland alone."""

    def _backend(self):
        self._x_session = XSession(width=self.width, height=self.height, window_manager=None)
        environment = dict(self.env, DISPLAY=self._x_session.display)
        return ["--backend=x11-backend.so", "--shell=kiosk-shell.so", "--debug"], environment

    def click(self, x, y):
        """Clicks at a point of Weston's screen. Weston follows the X pointer
        by its moves: from the far corner to the near one it stops at its own
        corner, and from there on both pointers stand on the same pixel."""
        hands = self._x_session
        hands.point_at(self.width - 1, self.height - 1)
        hands.point_at(0, 0)
        hands.point_at(x, y)
        hands.run("xdotool", "click", "1")

    def key(self, key):
        """Types a key, or Alt with a key ("alt+s"). Weston takes Alt's state
        from the X server's news of it, which on a busy machine can come
        after the key typed with it; so Alt is held until the program has
        been told of it (the program's log, WAYLAND_DEBUG=client), and only
        then is the key typed."""
        hands = self._x_session
        if not key.startswith("alt+"):
            hands.run("xdotool", "key", key)
            return
        hands.run("xdotool", "keydown", "alt")
        try:
            wait_for(lambda: held_modifiers(self.output()) & ALT, "Alt to reach the program")
            hands.run("xdotool", "key", key.removeprefix("alt+"))
        finally:
            hands.run("xdotool", "keyup", "alt")

    def windows(self):
        """The windows Weston shows, by title: x, y, width, height."""
        graph = self.run("weston-debug", "scene-graph")
        return {title: (int(x), int(y), int(right) - int(x), int(bottom) - int(y))
                for title, x, y, right, bottom in re.findall(
                    r"top-level window '(.*)' of .*\):\n\s+position: \((-?\d+), (-?\d+)\) -> "
                    r"\((-?\d+), (-?\d+)\)", graph)}


# Alt's bit among the modifiers a Wayland keyboard reports (XKB's Mod1).
ALT = 8


def held_modifiers(output):
    """The modifiers held down, as the program was last told of them
    (wl_keyboard.modifiers), from what WAYLAND_DEBUG=client logs."""
    found = re.findall(r"wl_keyboard@\d+\.modifiers\(\d+, (\d+),", output)
    return int(found[-1]) if found else 0


def keyboard_focus(output):
    """The title of the program's Wayland toplevel that has the keyboard, or
    None, read from the events WAYLAND_DEBUG=client logs. Qt takes the
    keyboard's move in only once the compositor has answered a round trip
    (wl_display.sync) that it asks for as the keyboard leaves or enters a
    window: a key typed before the answer still goes by the window that had
    the keyboard. Until then the toplevel has the keyboard by the compositor,
    not yet by the program, and None is returned."""
    surfaces = {}  # xdg_surface id: wl_surface id
    titles = {}  # wl_surface id: title
    toplevel_surface = {}  # xdg_toplevel id: wl_surface id
    focus = None
    syncs = set()  # round trips asked for and not yet answered
    answered = True  # one has been answered since the keyboard last moved
    for line in output.splitlines():
        if found := re.search(r"get_xdg_surface\(new id xdg_surface@(\d+), wl_surface@(\d+)\)",
                              line):
            surfaces[found.group(1)] = found.group(2)
        elif found := re.search(r"xdg_surface@(\d+)\.get_toplevel\(new id xdg_toplevel@(\d+)\)",
                                line):
            toplevel_surface[found.group(2)] = surfaces.get(found.group(1))
        elif found := re.search(r'-> xdg_toplevel@(\d+)\.set_title\("(.*)"\)$', line):
            titles[toplevel_surface.get(found.group(1))] = found.group(2)
        elif found := re.search(r"wl_keyboard@\d+\.enter\(\d+, wl_surface@(\d+),", line):
            focus, answered = found.group(1), False
        elif re.search(r"wl_keyboard@\d+\.leave\(", line):
            focus, answered = None, False
        elif found := re.search(r"-> wl_display@\d+\.sync\(new id wl_callback@(\d+)\)", line):
            syncs.add(found.group(1))
        elif (found := re.search(r"\] wl_callback@(\d+)\.done\(", line)) \
                and found.group(1) in syncs:
            syncs.discard(found.group(1))
            answered = True
    return titles.get(focus) if answered and not syncs else None


def platforms(pid):
    """The Qt platform plugins the process has loaded: "xcb", "wayland"."""
    with open(f"/proc/{pid}/maps", encoding="utf-8") as maps:
        plugins = set(re.findall(r"/platforms/libq([\w-]+)\.so$", maps.read(), re.MULTILINE))
    return {"wayland" if name.startswith("wayland") else name for name in plugins}


def toplevels(output):
    """The program's Wayland toplevels, in the order it made them, as dicts of
    their last title, application id, parent (another of these dicts, or
    None) and size in surface pixels (its window geometry), read from the
    requests WAYLAND_DEBUG=client logs."""
    made = []
    current = {}
    surfaces = {}
    for line in output.splitlines():
        found = re.search(r"-> xdg_surface@(\d+)\.get_toplevel\(new id xdg_toplevel@(\d+)\)",
                          line)
        if found:
            current[found.group(2)] = {"title": None, "app_id": None, "parent": None,
                                       "size": None}
            surfaces[found.group(1)] = current[found.group(2)]
            made.append(current[found.group(2)])
            continue
        found = re.search(
            r"-> xdg_surface@(\d+)\.set_window_geometry\(-?\d+, -?\d+, (\d+), (\d+)\)", line)
        if found:
            if found.group(1) in surfaces:
                surfaces[found.group(1)]["size"] = (int(found.group(2)), int(found.group(3)))
            continue
        found = re.search(r"-> xdg_toplevel@(\d+)\.(set_title|set_app_id|set_parent)\((.*)\)$",
                          line)
        if not found or found.group(1) not in current:
            continue
        toplevel, request, argument = current[found.group(1)], found.group(2), found.group(3)
        if request == "set_parent":
            parent = re.fullmatch(r"xdg_toplevel@(\d+)", argument)
            toplevel["parent"] = current.get(parent.group(1)) if parent else None
        else:
            toplevel[request[len("set_"):]] = re.fullmatch(r'"(.*)"', argument).group(1)
    return made


def buffers(output):
    """The program's buffer scales (set_buffer_scale; 1 where it sets none)
    and the sizes of its buffers, in device pixels, from WAYLAND_DEBUG=client."""
    scales = {int(scale) for scale in re.findall(r"-> wl_surface@\d+\.set_buffer_scale\((\d+)\)",
                                                 output)}
    sizes = {(int(width), int(height)) for width, height in re.findall(
        r"-> wl_shm_pool@\d+\.create_buffer\(new id wl_buffer@\d+, \d+, (\d+), (\d+)", output)}
    return scales or {1}, sizes


def in_child(function, *arguments, timeout=60):
    """Runs function(*arguments) in a forked child and returns what it
    returns, or raises what it raised.

    The accessibility bindings find their buses once, when they are first
    loaded, and keep them; every session here has buses of its own, so each
    one is read from a process of its own that loads the bindings afresh."""
    context = multiprocessing.get_context("fork")
    reader, writer = context.Pipe(duplex=False)
    child = context.Process(target=_report, args=(writer, function, arguments))
    child.start()
    writer.close()
    try:
        if not reader.poll(timeout):
            raise TimeoutError(f"the child gave no answer in {timeout} s")
        failed, outcome = reader.recv()
    except EOFError:
        child.join()
        raise RuntimeError(f"the child ended with {child.exitcode} and no answer") from None
    finally:
        reader.close()
        if child.is_alive():
            child.kill()
        child.join()
    if failed:
        error, text = outcome
        raise error from RuntimeError("in the child:\n" + text)
    return outcome


def _report(writer, function, arguments):
    try:
        outcome = (False, function(*arguments))
    except BaseException as error:
        outcome = (True, (error, traceback.format_exc()))
    try:
        writer.send(outcome)
    except Exception:
        # What cannot be sent back is told in words.
        writer.send((True, (RuntimeError(repr(outcome[1])), traceback.format_exc())))
    writer.close()
