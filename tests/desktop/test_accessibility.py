"""The program as a screen reader sees it: the built program in a real X
session with a private session bus and the AT-SPI bus, accessibility switched
on the way a screen reader switches it on, and the tree read and worked with
Debian's pyatspi."""

import importlib
import json
import os
import subprocess
import sys
import unittest

from atspi import children, descendants, role
from xsession import TITLE, XSession, wait_for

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
        self.assertIn('"org.example.Kalvero"',
                      self.session.run("xprop", "-id", self.window, "WM_CLASS"))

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
# Densities and the scale the user asks Qt for (QT_SCALE_FACTOR).
EXTENTS = [(96, None), (192, None), (288, None), (96, "1.5"), (120, "1.25")]


class Extents(unittest.TestCase):
    """What a magnifier and a screen reader's mouse review find through
    AT-SPI: the window, each control, the list items and the message stand
    where the screen shows them, in the screen's pixels, and the accessible at
    a control's middle is that control. Each case has a session of its own;
    the tree is read by a program of the session's (atspi.py)."""
    dpi = 96
    scale = None

    def setUp(self):
        self.session = XSession(dpi=self.dpi, width=1920, height=1080, bus_services=True)
        self.addCleanup(self.session.close)
        switch_accessibility_on(self.session)
        if self.scale:
            self.session.env["QT_SCALE_FACTOR"] = self.scale
        self.process, self.window = self.session.start(PROGRAM)
        self.addCleanup(self.process.kill)

    def layout(self, *points, until=lambda layout: True):
        """The program on AT-SPI, once until() holds for it, and the innermost
        accessible at each point."""
        def read():
            text = self.session.run(sys.executable, os.path.join(os.path.dirname(__file__),
                                                                 "atspi.py"),
                                    str(self.process.pid),
                                    *(f"{round(x)},{round(y)}" for x, y in points))
            layout = json.loads(text)
            return layout if layout and until(layout) else None
        return wait_for(read, "the program on the AT-SPI bus")

    def assert_near(self, what, reported, expected):
        self.assertTrue(all(abs(a - b) <= 1 for a, b in zip(reported, expected)),
                        f"{what} is at {reported} on AT-SPI, on the screen at {list(expected)} "
                        f"({self.dpi} dpi, scale {self.scale or 1})")

    def check_extents(self):
        # Once the window stands where the program puts it.
        self.session.wait_until_centred(self.window)
        self.session.round_trip(self.window)
        x, y, width, height = self.session.client_geometry(self.window)
        factor = self.dpi / DESIGN_DPI * float(self.scale or 1)
        on_screen = {control: (x + round(left * factor), y + round(top * factor),
                               round(w * factor), round(h * factor))
                     for control, (left, top, w, h) in CONTROLS.items()}
        middles = [(left + w / 2, top + h / 2) for left, top, w, h in on_screen.values()]
        layout = self.layout(*middles, until=lambda layout: any(
            node["role"] == "frame" and node["name"] == TITLE for node in layout["nodes"]))
        nodes = {(node["role"], node["name"]): node for node in layout["nodes"]}
        self.assert_near("the window", nodes[("frame", TITLE)]["extents"],
                         (x, y, width, height))
        for (control, expected), found in zip(on_screen.items(), layout["at"]):
            with self.subTest(control=control):
                reported = nodes[control]["extents"]
                if control[0] == "label":
                    # A label grows with its caption.
                    self.assert_near(control[1], reported[:2] + reported[3:],
                                     expected[:2] + expected[3:])
                    self.assertGreaterEqual(reported[2], expected[2] - 1)
                else:
                    self.assert_near(control[1], reported, expected)
                self.assertEqual(tuple(found or ()), control,
                                 f"at the middle of {control[1]}")

        self.session.wait_for_focus(self.window)
        self.session.key("Return")
        items = lambda layout: [node for node in layout["nodes"]
                                if node["role"] == "list item" and node["parent"] == "Unsortiert"]
        layout = self.layout(until=lambda layout: len(items(layout)) == 10)
        left, top, w, h = on_screen[("list", "Unsortiert")]
        row = round(ITEM_HEIGHT * factor)
        boxes = [item["extents"] for item in items(layout)]
        first = boxes[0][1]
        self.assertTrue(top <= first <= top + 3 * factor,
                        f"the first item is at {boxes[0]} on AT-SPI, its list at {(left, top)}")
        for index, box in enumerate(boxes):
            with self.subTest(item=index):
                self.assertTrue(left <= box[0] and box[0] + box[2] <= left + w,
                                f"item {index} at {box} is not inside its list, {(left, w)}")
                # Each in a row of the list's grid, as high as its text.
                self.assert_near(f"item {index}", box[1:2], (first + index * row,))
                self.assertTrue(0 < box[3] <= row + 1, f"item {index} at {box}, its row {row}")
        middles = [(box[0] + box[2] / 2, box[1] + box[3] / 2) for box in boxes[:7]]
        layout = self.layout(*middles)
        self.assertEqual([tuple(found or ()) for found in layout["at"]],
                         [("list item", item["name"]) for item in items(layout)[:7]],
                         "the items at the middles of the visible items")

        self.session.key("alt+i")
        message = self.session.wait_for_window("Informationen", pid=self.process.pid)
        self.session.wait_until_centred(message)
        self.session.round_trip(message)
        x, y, width, height = self.session.client_geometry(message)
        alert = lambda layout: next((node for node in layout["nodes"]
                                     if node["role"] == "alert"), None)
        layout = self.layout(until=alert)
        self.assert_near("the message", alert(layout)["extents"], (x, y, width, height))
        ok = next(node["extents"] for node in layout["nodes"]
                  if node["role"] == "push button" and node["name"] == "OK")
        self.assertTrue(x <= ok[0] and ok[0] + ok[2] <= x + width and y <= ok[1]
                        and ok[1] + ok[3] <= y + height,
                        f"OK at {ok} on AT-SPI is not inside the message, {(x, y, width, height)}")
        layout = self.layout((ok[0] + ok[2] / 2, ok[1] + ok[3] / 2))
        self.assertEqual(tuple(layout["at"][0] or ()), ("push button", "OK"),
                         "at the middle of OK")


for dpi, scale in EXTENTS:
    name = f"Extents{dpi}" + (f"Scale{scale.replace('.', '')}" if scale else "")
    globals()[name] = type(name, (Extents,), {
        "dpi": dpi, "scale": scale, "test_extents_are_the_screens": Extents.check_extents})
del dpi, scale, name


if __name__ == "__main__":
    unittest.main()
