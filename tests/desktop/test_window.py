"""The built program in a real window under Xvfb and openbox, worked with the
mouse and the keyboard as a user works it, and ended every way a user ends it."""

import os
import subprocess
import unittest

from design import BUTTONS, DESIGN_DPI, TITLE, middle
from xsession import XSession, wait_for

PROGRAM = os.environ["KALVERO_PROGRAM"]

# The middles of the buttons in the window's design.
ERZEUGEN = middle(BUTTONS["BitBtnErzeugen"])
SORTIEREN = middle(BUTTONS["BitBtnBubbleSort"])
INFORMATION = middle(BUTTONS["BitBtnInformation"])
SCHLIESSEN = middle(BUTTONS["BitBtnSchliessen"])


class WindowSession(unittest.TestCase):
    dpi = DESIGN_DPI

    def setUp(self):
        self.session = XSession(dpi=self.dpi)
        self.addCleanup(self.session.close)
        self.process, self.window = self.session.start(PROGRAM)
        self.session.wait_for_focus(self.window)

    def at_screen(self, design):
        return tuple(round(value * self.dpi / DESIGN_DPI) for value in design)

    def click(self, design_point):
        self.session.click(self.window, *self.at_screen(design_point))

    def assert_ends_with_success(self):
        self.assertEqual(self.session.wait_for_exit(self.process), 0,
                         self.process.stdout.read())

    def assert_still_running(self):
        # A round trip through the program's own window proves that it is
        # still there to answer.
        self.assertIsNone(self.process.poll())
        self.assertEqual(self.session.windows(TITLE, self.process.pid), [self.window])

    def open_and_dismiss_information(self, dismiss):
        message = self.session.wait_for_window("Informationen", pid=self.process.pid)
        self.session.wait_for_focus(message)
        dismiss(message)
        self.session.wait_until_gone("Informationen")
        self.session.wait_for_focus(self.window)


class Closing(WindowSession):
    def test_close_button(self):
        self.click(SCHLIESSEN)
        self.assert_ends_with_success()

    def test_alt_f4(self):
        self.session.key("alt+F4")
        self.assert_ends_with_success()

    def test_window_manager_close(self):
        self.session.close_window(self.window)
        self.assert_ends_with_success()

    def test_alt_s_while_sortieren_is_greyed(self):
        self.session.key("alt+s")
        self.assert_ends_with_success()

    def test_alt_f4_after_a_whole_round(self):
        self.session.key("Return", "alt+s")
        self.assert_still_running()
        self.session.key("alt+F4")
        self.assert_ends_with_success()


class WholeSessions(WindowSession):
    def test_by_keyboard_alone(self):
        self.session.key("Return")          # Erzeugen, the default button
        self.session.key("alt+s")           # Sortieren
        self.assert_still_running()
        self.session.key("alt+i")
        self.open_and_dismiss_information(lambda message: self.session.key("Escape"))
        self.session.key("alt+e")
        self.session.key("alt+s")           # Sortieren again, for the new series
        self.assert_still_running()
        self.session.key("alt+s")           # Schließen, now that Sortieren is greyed
        self.assert_ends_with_success()

    def test_by_mouse_alone(self):
        self.click(ERZEUGEN)
        self.click(SORTIEREN)
        self.click(SORTIEREN)               # greyed again: nothing happens
        self.click(INFORMATION)

        def click_ok(message):
            _, _, width, height = self.session.client_geometry(message)
            self.session.click(message, width // 2, height - round(28 * self.dpi / 120))

        self.open_and_dismiss_information(click_ok)
        self.click(ERZEUGEN)
        self.assert_still_running()
        self.click(SCHLIESSEN)
        self.assert_ends_with_success()


class Series(unittest.TestCase):
    # The left list, "Unsortiert", in pixels at 120 dpi.
    UNSORTIERT = (16, 128, 73, 177)

    def drawn_series(self, session, window):
        """Presses Enter, for Erzeugen, and returns the picture of the left
        list once it shows the new series."""
        list_area = lambda: session.picture(window).area(*self.UNSORTIERT)
        session.activate(window)
        session.wait_for_focus(window)
        session.round_trip(window)
        empty = list_area()
        session.key("Return")

        def drawn():
            session.round_trip(window)
            picture = list_area()
            return picture if picture != empty else None

        return wait_for(drawn, "the series in the list")

    def test_two_starts_draw_different_series(self):
        # Both start at once: a series seeded from the clock's seconds, or
        # not seeded at all, would be the same for both.
        session = XSession(dpi=DESIGN_DPI)
        self.addCleanup(session.close)
        processes = [session.spawn(PROGRAM, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL) for _ in range(2)]
        windows = [session.wait_for_window(TITLE, pid=process.pid) for process in processes]
        first, second = (self.drawn_series(session, window) for window in windows)
        self.assertNotEqual(first, second, "both starts drew the same series")


if __name__ == "__main__":
    unittest.main()
