"""The program as a screen reader and a magnifier see it: the built program
in a real X session with a private session bus and the AT-SPI bus,
accessibility switched on the way a screen reader switches it on, and the
tree read and worked with Debian's pyatspi. The tables SCALES (the scale
settings, on one monitor or two) and MAGNIFIERS (what each desktop publishes
and where its magnifier looks) have a session for each row."""

import importlib
import json
import os
import subprocess
import sys
import unittest

import gtkwindow
from atspi import children, descendants, role
from xsession import TITLE, Monitor, XSession, wait_for

PROGRAM = os.environ["KALVERO_PROGRAM"]
with open(os.path.join(os.path.dirname(__file__), "..", "data", "information.txt"),
          encoding="utf-8") as lines:
    INFORMATION = lines.read().rstrip("\n")

pyatspi = None
# Where Qt's theme plug-in that loads GTK takes over: asked for, and on GNOME.
THEMES_LOADING_GTK = [("QT_QPA_PLATFORMTHEME", "gtk3"), ("XDG_CURRENT_DESKTOP", "GNOME")]


def switch_accessibility_on(session):
    """Starts the AT-SPI bus on the session's bus and sets org.a11y.Status
    IsEnabled, as a screen reader does when it starts."""
    session.spawn("/usr/libexec/at-spi-bus-launcher", "--launch-immediately",
                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_for(lambda: "org.a11y.Bus" in session.run(
        "dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
        "/org/freedesktop/DBus", "org.freedesktop.DBus.ListNames"), "the accessibility bus")
    session.run("dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                "org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status",
                "string:IsEnabled", "variant:boolean:true")


def fresh(node):
    node.clear_cache()
    return node


def states(node):
    return set(fresh(node).getState().getStates())


class ScreenReader(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        global pyatspi
        cls.session = XSession(bus_services=True)
        try:
            switch_accessibility_on(cls.session)
            # The bindings find the buses through the environment when they
            # are first loaded.
            os.environ["DBUS_SESSION_BUS_ADDRESS"] = cls.session.env["DBUS_SESSION_BUS_ADDRESS"]
            os.environ["DISPLAY"] = cls.session.display
            pyatspi = importlib.import_module("pyatspi")
        except BaseException:
            cls.session.close()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.session.close()

    def setUp(self):
        self.process, self.window = self.session.start(PROGRAM)
        self.addCleanup(self.end_program)
        self.application = wait_for(self.find_application, "the program on the AT-SPI bus")
        self.frame = wait_for(lambda: next(
            (child for child in children(self.application) if child.name == TITLE), None),
            "the window on the AT-SPI bus")

    def end_program(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()

    def find_application(self):
        desktop = pyatspi.Registry.getDesktop(0)
        for application in children(desktop):
            if application.get_process_id() == self.process.pid:
                return application
        return None

    def find(self, role, name, within=None):
        for node in descendants(within or self.frame):
            if node.getRole() == role and node.name == name:
                return node
        self.fail(f"no {role} named {name!r}")

    def button(self, name):
        return self.find(pyatspi.ROLE_PUSH_BUTTON, name)

    def press(self, node):
        action = node.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        action.doAction(names.index("Press"))

    def items(self, list_name):
        return [item.name for item in children(self.find(pyatspi.ROLE_LIST, list_name))]

    def enabled(self, name):
        return pyatspi.STATE_SENSITIVE in states(self.button(name))

    def test_the_program_is_named_kalvero(self):
        """Screen readers name the program by its accessible name; the window
        system keeps knowing it by its application id."""
        self.assertEqual(self.application.name, "Kalvero")
        self.assertIn("org.example.Kalvero", self.session.strings(self.window, "WM_CLASS"))

    def test_one_application_also_where_the_theme_loads_gtk(self):
        """A Qt theme plug-in that loads GTK, as on GNOME, would load GTK's own
        accessibility bridge too, which registers a second, empty application
        of the same name."""
        for variable, value in THEMES_LOADING_GTK:
            with self.subTest(**{variable: value}):
                environment = dict(self.session.env)
                self.session.env[variable] = value
                try:
                    process, _ = self.session.start(PROGRAM)
                finally:
                    self.session.env = environment
                self.addCleanup(process.kill)
                registered = lambda: [application for application in
                                      children(pyatspi.Registry.getDesktop(0))
                                      if application.get_process_id() == process.pid]
                application = wait_for(lambda: next(
                    (application for application in registered()
                     if any(child.name == TITLE for child in children(application))), None),
                    "the program's window on the AT-SPI bus")
                self.assertEqual([(application.name, len(children(application)))
                                  for application in registered()],
                                 [(application.name, 1)],
                                 "the program's applications on the bus, with their windows")
                process.kill()
                process.wait()

    def test_the_window_tells_what_each_control_is(self):
        self.assertEqual(self.frame.getRole(), pyatspi.ROLE_FRAME)
        self.find(pyatspi.ROLE_HEADING, "Kalvero (V1.0)")
        for name in ("Unsortiert", "Sortiert"):
            self.assertEqual(children(self.find(pyatspi.ROLE_LIST, name)), [])
            self.find(pyatspi.ROLE_LABEL, name + ":")

        self.assertEqual({name: self.enabled(name) for name in
                          ("Erzeugen", "Sortieren", "Information", "Schließen")},
                         {"Erzeugen": True, "Sortieren": False, "Information": True,
                          "Schließen": True})
        self.assertIn(pyatspi.STATE_IS_DEFAULT, states(self.button("Erzeugen")))
        self.assertIn(pyatspi.STATE_FOCUSED, states(self.button("Erzeugen")))
        for name in ("Sortieren", "Information", "Schließen"):
            self.assertNotIn(pyatspi.STATE_IS_DEFAULT, states(self.button(name)))

    def test_a_whole_session_by_screen_reader(self):
        self.press(self.button("Erzeugen"))
        drawn = wait_for(lambda: len(self.items("Unsortiert")) == 10 and self.items("Unsortiert"),
                         "ten numbers in the unsorted list")
        self.assertTrue(all(1 <= int(text) <= 100 and text == str(int(text)) for text in drawn))
        self.assertEqual(self.items("Sortiert"), [])
        wait_for(lambda: self.enabled("Sortieren") and not self.enabled("Erzeugen"),
                 "Sortieren to be the command")

        self.press(self.button("Sortieren"))
        wait_for(lambda: len(self.items("Sortiert")) == 10, "ten numbers in the sorted list")
        self.assertEqual([int(text) for text in self.items("Sortiert")],
                         sorted(int(text) for text in drawn))
        self.assertEqual(self.items("Unsortiert"), drawn)
        wait_for(lambda: self.enabled("Erzeugen") and not self.enabled("Sortieren"),
                 "Erzeugen to be the command again")

        self.press(self.button("Information"))
        alert = wait_for(lambda: next((child for child in children(self.application)
                                       if role(child) == pyatspi.ROLE_ALERT), None),
                         "the information alert")
        self.assertEqual(alert.name, "Informationen")
        texts = [node.name for node in descendants(alert) if node.getRole() == pyatspi.ROLE_LABEL]
        self.assertIn(INFORMATION, texts)
        self.press(self.find(pyatspi.ROLE_PUSH_BUTTON, "OK", within=alert))
        wait_for(lambda: not any(role(child) == pyatspi.ROLE_ALERT
                                 for child in children(self.application)), "the alert to go")

        self.press(self.button("Schließen"))
        self.assertEqual(self.session.wait_for_exit(self.process), 0)


# The window's controls as AT-SPI names them, and where the design puts each,
# in pixels at 120 dpi.
DESIGN_DPI = 120
CONTROLS = {
    ("heading", "Kalvero (V1.0)"): (16, 16, 305, 57),
    ("label", "Unsortiert:"): (16, 104, 65, 16),
    ("label", "Sortiert:"): (112, 104, 51, 16),
    ("list", "Unsortiert"): (16, 128, 73, 177),
    ("list", "Sortiert"): (112, 128, 73, 177),
    ("push button", "Erzeugen"): (216, 128, 105, 30),
    ("push button", "Sortieren"): (216, 168, 105, 30),
    ("push button", "Information"): (216, 235, 105, 30),
    ("push button", "Schließen"): (216, 275, 105, 30),
}
ITEM_HEIGHT = 16
CLIENT = (338, 321)

# The scale settings the program meets, each in a session of its own: the
# density (Xft.dpi), the window scale the desktop's settings manager publishes
# beside it (Gdk/WindowScalingFactor; None: no settings manager), the
# environment, and on each monitor, side by side and the first primary, how
# many screen pixels a pixel of a 96-dpi design takes there.
MONITORS = ("DUMMY0", "DUMMY1")
SCALES = [
    ("96", 96, None, {}, [1]),
    ("192", 192, None, {}, [2]),
    ("288", 288, None, {}, [3]),
    ("96Scale15", 96, None, {"QT_SCALE_FACTOR": "1.5"}, [1.5]),
    ("120Scale125", 120, None, {"QT_SCALE_FACTOR": "1.25"}, [1.5625]),
    ("96Scale2", 96, None, {"QT_SCALE_FACTOR": "2"}, [2]),
    # A factor for a screen takes the place of its density; Plasma's X11
    # session sets both, the density from its global scale.
    ("96Screens2", 96, None, {"QT_SCREEN_SCALE_FACTORS": "2"}, [2]),
    ("96Screens15", 96, None, {"QT_SCREEN_SCALE_FACTORS": "1.5"}, [1.5]),
    ("192Screens2", 192, None, {"QT_SCREEN_SCALE_FACTORS": "2"}, [2]),
    ("96ScreensNamed", 96, None, {"QT_SCREEN_SCALE_FACTORS": "DUMMY0=2;DUMMY1=1;"}, [2, 1]),
    ("192ScreensNamed", 192, None, {"QT_SCREEN_SCALE_FACTORS": "DUMMY0=2;DUMMY1=1;"}, [2, 1]),
    ("96ScreensListed", 96, None, {"QT_SCREEN_SCALE_FACTORS": "1;2"}, [1, 2]),
    ("96ScreensListedScale15", 96, None,
     {"QT_SCREEN_SCALE_FACTORS": "1;2", "QT_SCALE_FACTOR": "1.5"}, [1.5, 3]),
    # Desktops that draw X programs at a window scale of their own (GNOME,
    # and Plasma on Wayland, at 200 % and 300 %), and text at 200 % on a
    # display at 100 %.
    ("Window2", 192, 2, {}, [2]),
    ("Window3", 288, 3, {}, [3]),
    ("Window1Text200", 192, 1, {}, [2]),
    ("Window2ScreensNamed", 192, 2, {"QT_SCREEN_SCALE_FACTORS": "DUMMY0=2;DUMMY1=1;"}, [2, 1]),
]

# The message's size, by the screen pixels a pixel of a 96-dpi design takes:
# as it stands at that density with no other setting, taken once for each.
MESSAGE_SIZES = {}


def message_size(factor):
    if factor not in MESSAGE_SIZES:
        with XSession(dpi=round(96 * factor), width=1920, height=1080,
                      window_manager=None) as session:
            process, window = session.start(PROGRAM)
            session.wait_for_focus(window)
            session.key("alt+i")
            message = session.wait_for_window("Informationen", pid=process.pid)
            # The box is laid out in turns as it shows itself, each asking
            # the server for its size: one reading could see a turn's.
            session.wait_until_settled(message)
            MESSAGE_SIZES[factor] = session.client_geometry(message)[2:]
    return MESSAGE_SIZES[factor]


def layout(session, pid, *points, until=lambda layout: True):
    """A process on AT-SPI, once until() holds for it, and the innermost
    accessible at each point, in AT-SPI's coordinates."""
    def read():
        text = session.run(sys.executable, os.path.join(os.path.dirname(__file__), "atspi.py"),
                           str(pid), *(f"{round(x)},{round(y)}" for x, y in points))
        found = json.loads(text)
        return found if found and until(found) else None
    return wait_for(read, "the program on the AT-SPI bus")


class Scale(unittest.TestCase):
    """The window and the message on each monitor, and after a move to the
    other: as large as the monitor's scale makes them, and where a magnifier
    and a screen reader's mouse review find them through AT-SPI. That is in
    the screen's pixels divided by the window scale the desktop publishes, as
    GTK programs tell it, and the accessible at a control's middle is that
    control."""
    dpi = 96
    window_scale = None
    environment = {}
    factors = [1]

    def setUp(self):
        two = len(self.factors) > 1
        monitors = [Monitor(1920 * index, 0, 1920, 1080, index == 0, name)
                    for index, name in enumerate(MONITORS[:len(self.factors)])] if two else None
        self.session = XSession(dpi=self.dpi, width=1920 * len(self.factors), height=1080,
                                bus_services=True, monitors=monitors,
                                window_scale=self.window_scale)
        self.addCleanup(self.session.close)
        switch_accessibility_on(self.session)
        self.session.env.update(self.environment)
        self.process, self.window = self.session.start(PROGRAM)
        self.addCleanup(self.process.kill)
        self.divisor = self.window_scale or 1
        # Logical pixels round to whole ones.
        self.slack = max(1, self.divisor)

    def what(self):
        settings = " ".join(f"{name}={value}" for name, value in self.environment.items())
        return (f"at {self.dpi} dpi, window scale {self.window_scale or 'none'}"
                + (f", {settings}" if settings else ""))

    def layout(self, *points, until=lambda layout: True):
        return layout(self.session, self.process.pid, *points, until=until)

    def assert_near(self, what, reported, expected):
        self.assertTrue(all(abs(a - b) <= 1 for a, b in zip(reported, expected)),
                        f"{what} is at {reported} on AT-SPI, on the screen at "
                        f"{[round(value, 1) for value in expected]} ({self.what()})")

    def on_atspi(self, box):
        return tuple(value / self.divisor for value in box)

    def wait_for_size(self, window, size, what, slack=None):
        now = lambda: self.session.client_geometry(window)[2:]
        slack = slack or self.slack
        try:
            wait_for(lambda: all(abs(a - b) <= slack for a, b in zip(now(), size)),
                     f"{what} to take its size")
        except TimeoutError:
            self.fail(f"{what} is {now()}, at its monitor's scale "
                      f"{[round(value, 1) for value in size]} ({self.what()})")

    def check_window(self, factor, items):
        x, y, width, height = self.session.client_geometry(self.window)
        scale = factor * 96 / DESIGN_DPI
        on_screen = {control: (x + left * scale, y + top * scale, w * scale, h * scale)
                     for control, (left, top, w, h) in CONTROLS.items()}
        middles = [self.on_atspi((left + w / 2, top + h / 2))
                   for left, top, w, h in on_screen.values()]
        frame = lambda layout: next((node["extents"] for node in layout["nodes"]
                                     if node["role"] == "frame" and node["name"] == TITLE), None)
        try:
            # Once the bridge has heard of the window's last move.
            found = self.layout(*middles, until=lambda layout: frame(layout) and self.near(
                frame(layout), self.on_atspi((x, y, width, height))))
        except TimeoutError:
            found = self.layout(*middles, until=frame)
        nodes = {(node["role"], node["name"]): node for node in found["nodes"]}
        self.assert_near("the window", nodes[("frame", TITLE)]["extents"],
                         self.on_atspi((x, y, width, height)))
        for (control, expected), at in zip(on_screen.items(), found["at"]):
            with self.subTest(control=control):
                reported = nodes[control]["extents"]
                expected = self.on_atspi(expected)
                if control[0] == "label":
                    # A label grows with its caption.
                    self.assert_near(control[1], reported[:2] + reported[3:],
                                     expected[:2] + expected[3:])
                    self.assertGreaterEqual(reported[2], expected[2] - 1)
                else:
                    self.assert_near(control[1], reported, expected)
                at = tuple(at or ())
                if control[0] == "list" and at[:1] == ("list item",):
                    # A list with items has one at its middle.
                    at = ("list", next(node["parent"] for node in found["nodes"]
                                       if (node["role"], node["name"]) == at))
                self.assertEqual(at, control, f"at the middle of {control[1]}")
        if items:
            self.check_items(on_screen, scale)

    @staticmethod
    def near(reported, expected):
        return all(abs(a - b) <= 1 for a, b in zip(reported, expected))

    def check_items(self, on_screen, scale):
        self.session.wait_for_focus(self.window)
        self.session.key("Return")
        items = lambda layout: [node for node in layout["nodes"]
                                if node["role"] == "list item" and node["parent"] == "Unsortiert"]
        found = self.layout(until=lambda layout: len(items(layout)) == 10)
        left, top, w, h = self.on_atspi(on_screen[("list", "Unsortiert")])
        # Rows of whole logical pixels.
        row = round(ITEM_HEIGHT * scale / self.divisor)
        boxes = [item["extents"] for item in items(found)]
        first = boxes[0][1]
        self.assertTrue(top - 1 <= first <= top + 3 * scale,
                        f"the first item is at {boxes[0]} on AT-SPI, its list at {(left, top)}")
        for index, box in enumerate(boxes):
            with self.subTest(item=index):
                self.assertTrue(left - 1 <= box[0] and box[0] + box[2] <= left + w + 1,
                                f"item {index} at {box} is not inside its list, {(left, w)}")
                # Each in a row of the list's grid, as high as its text.
                self.assert_near(f"item {index}", box[1:2], (first + index * row,))
                self.assertTrue(0 < box[3] <= row + 1, f"item {index} at {box}, its row {row}")
        middles = [(box[0] + box[2] / 2, box[1] + box[3] / 2) for box in boxes[:7]]
        found = self.layout(*middles)
        self.assertEqual([tuple(at or ()) for at in found["at"]],
                         [("list item", item["name"]) for item in items(found)[:7]],
                         "the items at the middles of the visible items")

    def check_message(self, factor, extents=True):
        self.session.wait_for_focus(self.window)
        self.session.key("alt+i")
        message = self.session.wait_for_window("Informationen", pid=self.process.pid)
        self.session.wait_until_centred(message, self.session.monitor_of(self.window))
        self.session.round_trip(message)
        # Type drawn at another device pixel ratio takes a little more or
        # less room.
        reference = message_size(factor)
        self.wait_for_size(message, reference, "the message",
                           slack=max(2, self.divisor, 0.03 * max(reference)))
        if not extents:
            self.close_message()
            return
        x, y, width, height = self.session.client_geometry(message)
        alert = lambda layout: next((node for node in layout["nodes"]
                                     if node["role"] == "alert"), None)
        found = self.layout(until=alert)
        self.assert_near("the message", alert(found)["extents"],
                         self.on_atspi((x, y, width, height)))
        ok = next(node["extents"] for node in found["nodes"]
                  if node["role"] == "push button" and node["name"] == "OK")
        inside = self.on_atspi((x, y, width, height))
        self.assertTrue(inside[0] - 1 <= ok[0] and ok[0] + ok[2] <= inside[0] + inside[2] + 1
                        and inside[1] - 1 <= ok[1] and ok[1] + ok[3] <= inside[1] + inside[3] + 1,
                        f"OK at {ok} on AT-SPI is not inside the message, {inside}")
        found = self.layout((ok[0] + ok[2] / 2, ok[1] + ok[3] / 2))
        self.assertEqual(tuple(found["at"][0] or ()), ("push button", "OK"),
                         "at the middle of OK")
        self.close_message()

    def close_message(self):
        self.session.key("Escape")
        self.session.wait_until_gone("Informationen")

    def design_size(self, factor):
        return tuple(value * factor * 96 / DESIGN_DPI for value in CLIENT)

    def move_to(self, monitor, factor):
        """Moves the window, frame and all, onto the monitor, as a user does,
        and waits until it has taken the monitor's size: the middle of its
        frame stays where the move put it."""
        x, y, width, height = self.session.frame_geometry(self.window)
        target = (monitor.x + monitor.width // 3, monitor.y + monitor.height // 4)
        # With north-west gravity the move places the frame's top-left corner.
        self.session.run("wmctrl", "-i", "-r", self.window, "-e", "1,{},{},-1,-1".format(*target))
        middle = (target[0] + width / 2, target[1] + height / 2)
        self.wait_for_size(self.window, self.design_size(factor),
                           f"the window moved onto {monitor.name}")
        # The window manager may take the new size before the move that goes
        # with it: the middle is judged once the window has come to rest.
        now = lambda: self.session.frame_middle(self.window)
        try:
            wait_for(lambda: all(abs(a - b) <= self.slack for a, b in zip(now(), middle)),
                     f"the window moved onto {monitor.name} to keep its middle")
        except TimeoutError:
            self.fail(f"the window moved onto {monitor.name} and drawn anew has the middle "
                      f"of its frame at {now()}, where the move put it at {middle}")
        self.assertIs(self.session.monitor_of(self.window), monitor)

    def check_scale(self):
        monitors = self.session.monitor_list
        for index, (monitor, factor) in enumerate(zip(monitors, self.factors)):
            with self.subTest(monitor=monitor.name):
                if index == 0:
                    self.session.wait_until_centred(self.window, monitor)
                    self.wait_for_size(self.window, self.design_size(factor), "the window")
                else:
                    self.move_to(monitor, factor)
                self.session.round_trip(self.window)
                # Qt counts its logical pixels from each screen's own corner,
                # where a desktop divides all of X by its scale: on a monitor
                # away from X's origin the two differ.
                extents = monitor.x == 0 or self.divisor == 1
                if extents:
                    self.check_window(factor, items=index == 0)
                self.check_message(factor, extents)


for name, dpi, window_scale, environment, factors in SCALES:
    globals()["Scale" + name] = type("Scale" + name, (Scale,), {
        "dpi": dpi, "window_scale": window_scale, "environment": environment,
        "factors": factors, "test_scale": Scale.check_scale})
del name, dpi, window_scale, environment, factors


# What each desktop publishes to X programs and where its magnifier, following
# the focus, looks for the focused control: the density (Xft/DPI), the window
# scale (Gdk/WindowScalingFactor; None: no settings manager), and what the
# magnifier multiplies the extents it reads by to find the control in X's
# pixels. GNOME Shell 43 multiplies by its own scale; KWin 5.27 reads them in
# its logical pixels, X's divided by its scale. A GTK 3 program divides X's
# pixels by the window scale and is followed by both at 200 %; at 150 %
# Plasma publishes the window scale's whole part, 1, and KWin misses GTK
# programs too. GNOME reads window-relative extents, which Qt 6.4's bridge
# gets wrong for every program (it moves a control's left and top edges by
# the window's place and keeps its right and bottom ones); screen extents,
# which are right, stand in for them here.
GTK_WINDOW = os.path.join(os.path.dirname(__file__), "gtkwindow.py")
MAGNIFIERS = [
    ("X96", "X at 96 dpi", 96, None, 1),
    ("X192", "X at 192 dpi", 192, None, 1),
    ("X288", "X at 288 dpi", 288, None, 1),
    ("Gnome100", "GNOME at 100 %", 96, 1, 1),
    ("Gnome200", "GNOME at 200 %", 192, 2, 2),
    ("Gnome100Text200", "GNOME at 100 %, text at 200 %", 192, 1, 1),
    ("PlasmaWayland200", "Plasma on Wayland at 200 %", 192, 2, 2),
    ("PlasmaWayland150", "Plasma on Wayland at 150 %", 144, 1, 1.5),
]


class Magnifier(unittest.TestCase):
    """The program tells where its controls are as a GTK 3 program in the
    same session does: X's pixels divided by the same factor. Where the
    desktop's magnifier follows GTK, it shows the program's focused button."""
    desktop = ""
    dpi = 96
    window_scale = None
    multiplier = 1

    def setUp(self):
        self.session = XSession(dpi=self.dpi, width=1920, height=1080, bus_services=True,
                                window_scale=self.window_scale)
        self.addCleanup(self.session.close)
        switch_accessibility_on(self.session)

    def divisor(self, pid, window, node):
        """How many of X's pixels the process counts as one on AT-SPI: the
        width of its window's client area over the AT-SPI width of the node,
        (role, name), that fills it."""
        width = self.session.client_geometry(window)[2]
        found = layout(self.session, pid, until=lambda layout: any(
            (n["role"], n["name"]) == node and n["extents"][2] > 0 for n in layout["nodes"]))
        return width / next(n["extents"][2] for n in found["nodes"]
                            if (n["role"], n["name"]) == node), found

    def check_magnifier(self):
        gtk = self.session.spawn(sys.executable, GTK_WINDOW, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)
        self.addCleanup(gtk.kill)
        gtk_window = self.session.wait_for_window(gtkwindow.TITLE, pid=gtk.pid)
        gtk_divisor, _ = self.divisor(gtk.pid, gtk_window, ("push button", gtkwindow.BUTTON))

        process, window = self.session.start(PROGRAM)
        self.addCleanup(process.kill)
        self.session.wait_until_centred(window)
        self.session.round_trip(window)
        divisor, found = self.divisor(process.pid, window, ("frame", TITLE))
        self.assertAlmostEqual(divisor, gtk_divisor, delta=0.02,
                               msg=f"{self.desktop}: the program divides X's pixels by "
                                   f"{divisor:.2f}, GTK by {gtk_divisor:.2f}")

        # The focused button, Erzeugen, and where the magnifier looks for it.
        x, y = self.session.client_geometry(window)[:2]
        scale = self.dpi / DESIGN_DPI
        left, top, w, h = CONTROLS[("push button", "Erzeugen")]
        middle = (x + (left + w / 2) * scale, y + (top + h / 2) * scale)
        box = next(n["extents"] for n in found["nodes"]
                   if (n["role"], n["name"]) == ("push button", "Erzeugen"))
        looked = ((box[0] + box[2] / 2) * self.multiplier, (box[1] + box[3] / 2) * self.multiplier)
        offset = (looked[0] - middle[0], looked[1] - middle[1])
        if abs(self.multiplier - gtk_divisor) < 0.02:
            self.assertTrue(all(abs(value) <= 2 for value in offset),
                            f"{self.desktop}: the magnifier looks {offset} from the focused "
                            "button")


for name, desktop, dpi, window_scale, multiplier in MAGNIFIERS:
    globals()["Magnifier" + name] = type("Magnifier" + name, (Magnifier,), {
        "desktop": desktop, "dpi": dpi, "window_scale": window_scale,
        "multiplier": multiplier, "test_magnifier": Magnifier.check_magnifier})
del name, desktop, dpi, window_scale, multiplier


if __name__ == "__main__":
    unittest.main()
