"""The program as a screen reader sees it: the built program in a real X
session with a private session bus and the AT-SPI bus, accessibility switched
on the way a screen reader switches it on, and the tree read and worked with
Debian's pyatspi."""

import importlib
import os
import subprocess
import unittest

from atspi import children, descendants, role
from xsession import TITLE, XSession, wait_for

PROGRAM = os.environ["KALVERO_PROGRAM"]
with open(os.path.join(os.path.dirname(__file__), "..", "data", "information.txt"),
          encoding="utf-8") as lines:
    INFORMATION = lines.read().rstrip("\n")

pyatspi = None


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


if __name__ == "__main__":
    unittest.main()
