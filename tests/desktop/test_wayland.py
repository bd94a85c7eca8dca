"""The built program on a Wayland desktop: Weston, with Xwayland beside it or
without. Beside Xwayland the program runs through X, unless the user has
chosen a platform himself; on Wayland alone it runs natively. Either way it
works in full. Weston's headless desktop has no keyboard or mouse, so the
program is worked the way a screen reader works it, through the accessibility
bus. Where a click matters, Weston runs with a keyboard and a mouse."""

import os
import unittest

from atspi import children, descendants, role
from test_accessibility import INFORMATION, switch_accessibility_on
from wayland import (WestonSession, WestonWithInput, buffers, in_child, keyboard_focus,
                     platforms, toplevels)
from design import TITLE
from session import wait_for

PROGRAM = os.environ["KALVERO_PROGRAM"]
APP_ID = "org.example.Kalvero"
MESSAGE = "Informationen"


def work_the_program(session, pid):
    """A whole session through the accessibility bus: generate, sort, read the
    information, close. Runs in a child of its own (see in_child) and returns
    what it saw; while the message shows, it also takes what X shows of the
    program, if there is X."""
    # The bindings find the buses through the environment when they are
    # loaded, which is here, in the child, for the first time.
    os.environ.clear()
    os.environ.update(session.env)
    import pyatspi

    def find(within, role_wanted, name):
        for node in descendants(within):
            if role(node) == role_wanted and node.name == name:
                return node
        raise LookupError(f"no {role_wanted} named {name!r}")

    def press(node):
        action = node.queryAction()
        action.doAction([action.getName(i) for i in range(action.nActions)].index("Press"))

    def enabled(name):
        button = find(frame, pyatspi.ROLE_PUSH_BUTTON, name)
        button.clear_cache()
        return pyatspi.STATE_SENSITIVE in button.getState().getStates()

    def items(name):
        return [item.name for item in children(find(frame, pyatspi.ROLE_LIST, name))]

    def alert():
        return next((child for child in children(application)
                     if role(child) == pyatspi.ROLE_ALERT), None)

    application = wait_for(lambda: next(
        (child for child in children(pyatspi.Registry.getDesktop(0))
         if child.get_process_id() == pid), None), "the program on the accessibility bus")
    frame = wait_for(lambda: next(
        (child for child in children(application) if child.name == TITLE), None),
        "the window on the accessibility bus")
    seen = {"platforms": platforms(pid)}

    press(find(frame, pyatspi.ROLE_PUSH_BUTTON, "Erzeugen"))
    seen["unsorted"] = wait_for(lambda: len(items("Unsortiert")) == 10 and items("Unsortiert"),
                                "ten numbers in the unsorted list")
    wait_for(lambda: enabled("Sortieren"), "Sortieren to be the command")
    press(find(frame, pyatspi.ROLE_PUSH_BUTTON, "Sortieren"))
    seen["sorted"] = wait_for(lambda: len(items("Sortiert")) == 10 and items("Sortiert"),
                              "ten numbers in the sorted list")

    press(find(frame, pyatspi.ROLE_PUSH_BUTTON, "Information"))
    message = wait_for(alert, "the information alert")
    seen["alert"] = message.name
    seen["texts"] = [node.name for node in descendants(message)
                     if role(node) == pyatspi.ROLE_LABEL]
    if session.display:
        if "xcb" in seen["platforms"]:
            # The window manager maps the message a moment after Qt shows it.
            wait_for(lambda: {TITLE, MESSAGE} <= session.x_windows(pid).keys(),
                     "the program's windows on X")
        windows = session.x_windows(pid)
        seen["x windows"] = {title: window["id"] for title, window in windows.items()}
        if {TITLE, MESSAGE} <= windows.keys():
            seen["class"] = windows[TITLE]["class"]
            seen["transient for"] = windows[MESSAGE]["transient for"]
            seen["main window"] = windows[TITLE]["id"]
    press(find(message, pyatspi.ROLE_PUSH_BUTTON, "OK"))
    wait_for(lambda: alert() is None, "the alert to go")

    press(find(frame, pyatspi.ROLE_PUSH_BUTTON, "Schließen"))
    return seen


# What the desktop offers, what the user chose, where the program must run,
# and the scale of the desktop's output.
CASES = [
    ("Xwayland beside, nothing chosen", True, None, "xcb", 1),
    ("Wayland alone", False, None, "wayland", 1),
    ("Xwayland beside, the user chose Wayland", True, "wayland", "wayland", 1),
    ("Wayland alone, the output at twice the scale", False, None, "wayland", 2),
]


class OnWayland(unittest.TestCase):
    def test_the_program_runs_where_it_should_and_works_there(self):
        sizes = {}
        for name, xwayland, chosen, platform, scale in CASES:
            with self.subTest(name), WestonSession(xwayland=xwayland, scale=scale) as session:
                switch_accessibility_on(session)
                environment = {"WAYLAND_DEBUG": "client"}
                if chosen:
                    environment["QT_QPA_PLATFORM"] = chosen
                process = session.start(PROGRAM, **environment)
                seen = in_child(work_the_program, session, process.pid)
                self.assertEqual(session.wait_for_exit(process), 0, session.output())

                self.assertEqual(seen["platforms"], {platform})
                self.assert_works(seen)
                made = toplevels(session.output())
                if platform == "xcb":
                    self.assert_through_x(seen, made)
                else:
                    self.assert_native(seen, made)
                    # As large on a scaled output as on another, and drawn
                    # crisp there, in the output's own pixels.
                    size = made[0]["size"]
                    self.assertEqual(sizes.setdefault("native", size), size,
                                     f"the window's size at the output's scale {scale}")
                    scales, drawn = buffers(session.output())
                    self.assertEqual(scales, {scale}, "the scales the program draws at")
                    self.assertIn((size[0] * scale, size[1] * scale), drawn,
                                  f"the window at {size} is drawn in no buffer of its size "
                                  f"at the scale {scale}")

    def assert_works(self, seen):
        numbers = [int(text) for text in seen["unsorted"]]
        self.assertEqual([str(number) for number in numbers], seen["unsorted"])
        self.assertTrue(all(1 <= number <= 100 for number in numbers), numbers)
        self.assertEqual([int(text) for text in seen["sorted"]], sorted(numbers))
        self.assertEqual(seen["alert"], MESSAGE)
        self.assertIn(INFORMATION, seen["texts"])

    def assert_through_x(self, seen, made):
        self.assertEqual(seen["x windows"].keys(), {TITLE, MESSAGE})
        self.assertEqual(seen["class"][-1], APP_ID)
        # The message is a dialog of the main window.
        self.assertEqual((seen["transient for"] or (None,))[0], seen["main window"],
                         f"the message is transient for {seen['transient for']}")
        # Nothing of the program went through Wayland.
        self.assertEqual(made, [])

    def assert_native(self, seen, made):
        self.assertEqual(seen.get("x windows", {}), {})
        self.assertEqual([(toplevel["title"], toplevel["app_id"]) for toplevel in made],
                         [(TITLE, APP_ID), (MESSAGE, APP_ID)])
        main, message = made
        # The message is a dialog of the main window.
        self.assertIs(message["parent"], main,
                      f"the message's parent is {(message['parent'] or {}).get('title')}")


# The session's own font settings: the sans-serif faces are Liberation Sans
# (what "Arial" is), ahead of whatever the machine prefers. Weston's kiosk
# shell stands the message in the middle of the window, and in a face of
# taller lines (Noto Sans) it would cover all of it, leaving nothing to click.
FONTS = """<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <match target="pattern">
    <test name="family"><string>sans-serif</string></test>
    <edit name="family" mode="prepend_first" binding="strong">
      <string>Liberation Sans</string>
    </edit>
  </match>
</fontconfig>
"""


def uncovered(window, cover):
    """The middle of the widest strip of the window that the cover leaves
    free, or None where it covers all of it."""
    x, y, width, height = window
    left, top, cover_width, cover_height = cover
    right, bottom = left + cover_width, top + cover_height
    strips = [(x, y, width, top - y), (x, bottom, width, y + height - bottom),
              (x, y, left - x, height), (right, y, x + width - right, height)]
    strips = [strip for strip in strips if min(strip[2:]) > 2]
    if not strips:
        return None
    x, y, width, height = max(strips, key=lambda strip: min(strip[2:]))
    return x + width // 2, y + height // 2


class KeysOnWayland(unittest.TestCase):
    """The message keeps its keys natively on Wayland: where a click on the
    window gives the window the keyboard while the message is open, Enter and
    Esc still answer the message, and the keys are the window's again once it
    has closed."""

    def test_the_message_answers_its_keys_after_a_click_on_the_window(self):
        with WestonWithInput() as session:
            fonts = os.path.join(session.env["XDG_CONFIG_HOME"], "fontconfig")
            os.makedirs(fonts, exist_ok=True)
            with open(os.path.join(fonts, "fonts.conf"), "w", encoding="utf-8") as settings:
                settings.write(FONTS)
            process = session.start(PROGRAM, QT_QPA_PLATFORM="wayland", WAYLAND_DEBUG="client")
            self.addCleanup(lambda: process.poll() is None and process.kill())
            focus = lambda: keyboard_focus(session.output())
            self.wait(lambda: TITLE in session.windows() and focus() == TITLE,
                      "the window never had the keyboard", session)
            for key in ("Return", "Escape"):
                # Alt+I works on the window: it has the keys again after the
                # message of the round before (once the compositor has given
                # them back: a key typed meanwhile goes nowhere).
                self.wait(lambda: focus() == TITLE, f"before {key}: the window never had the "
                                                    "keyboard back", session)
                session.key("alt+i")
                self.wait(lambda: MESSAGE in session.windows() and focus() == MESSAGE,
                          f"before {key}: Alt+I opened no message with the keyboard", session)
                shown = session.windows()
                point = uncovered(shown[TITLE], shown[MESSAGE])
                self.assertIsNotNone(point, f"the message covers the window: {shown}")
                session.click(*point)
                self.wait(lambda: focus() == TITLE,
                          "the click on the window did not give it the keyboard", session)
                session.key(key)
                self.wait(lambda: MESSAGE not in session.windows(),
                          f"{key} did not reach the message after a click on the window", session)
            # Alt+S, with "Sortieren" greyed, ends the program from the window.
            self.wait(lambda: focus() == TITLE, "after Escape: the window never had the keyboard "
                                                "back", session)
            session.key("alt+s")
            try:
                self.assertEqual(session.wait_for_exit(process), 0)
            except TimeoutError:
                self.fail("after Escape: Alt+S did not end the program; the keyboard is on "
                          f"{focus()!r}")

    def wait(self, condition, failure, session):
        try:
            wait_for(condition, failure)
        except TimeoutError:
            self.fail(f"{failure}; the keyboard is on {keyboard_focus(session.output())!r}, "
                      f"the windows are {session.windows()}")


if __name__ == "__main__":
    unittest.main()
