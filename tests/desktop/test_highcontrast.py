"""The desktop's high-contrast switch, as GNOME publishes it through its
settings portal (org.gnome.desktop.a11y.interface high-contrast) and as newer
portals publish it for every desktop (org.freedesktop.appearance contrast):
flipped before the program starts and while it runs, with the tests' own
portal on the session's bus, and with no portal at all.

Each row is a session of its own, and a series of steps: a change the portal
announces (or none, for the start), and how the window must then look. In
high contrast the window is light, and on the screen every text reaches 7:1
against its background and the selected number 7:1 against the selection.
As the desktop has it, the window is drawn in the desktop's own colours
again, as before the switch where the row has seen it so. The lowest text,
the lowest edge (the lists' frames and the heading panel's edge against the
window) and the selected number are written to the test's error output for
each step; Edges holds the edges to 3:1 in high contrast.
"""

import sys
import unittest

import test_themes as themes
from portal import Portal
from xsession import wait_for

GNOME = ("org.gnome.desktop.a11y.interface", "high-contrast")
CONTRAST = ("org.freedesktop.appearance", "contrast")
COLOUR_SCHEME = ("org.freedesktop.appearance", "color-scheme")

TEXT = 7.0
EDGE = 3.0
# Qt's own light look, where no desktop gives colours.
QT_WINDOW = (239, 239, 239)
# A window that high contrast draws is at least this light.
LIGHT = 0.9

# name, the desktop's colour scheme (test_themes.SCHEMES, or None for Qt's
# own look), the portal's settings at start (None: no portal on the bus),
# and the steps: a change of one setting (or None), and the look it brings,
# "contrast" or "desktop".
ROWS = [
    ("OffAtStart", None, {GNOME: False}, [(None, "desktop")]),
    ("OnAtStart", None, {GNOME: True}, [(None, "contrast")]),
    ("PreferenceAtStart", None, {CONTRAST: 1, COLOUR_SCHEME: 0}, [(None, "contrast")]),
    ("SwitchedOnAndOff", "dark", {GNOME: False, CONTRAST: 0},
     [(None, "desktop"), ((GNOME, True), "contrast"), ((COLOUR_SCHEME, 1), "contrast"),
      ((GNOME, False), "desktop")]),
    ("SwitchedOff", None, {GNOME: True}, [(None, "contrast"), ((GNOME, False), "desktop")]),
    ("PreferenceSwitchedOff", "light", {CONTRAST: 1},
     [(None, "contrast"), ((CONTRAST, 0), "desktop")]),
    ("NoPortal", None, None, [(None, "desktop")]),
]


def portal_settings(settings):
    grouped = {}
    for (group, key), value in settings.items():
        grouped.setdefault(group, {})[key] = value
    return grouped


def changed_pixels(before, after):
    """The pixels that look other than before: by a contrast of 1.1:1 or
    more, as a text's ink is told from its background. (A button's
    picture, recoloured for its face, may come out a level or two of 255
    off.)"""
    return [(x, y, before.rgb(x, y), after.rgb(x, y))
            for y in range(after.height) for x in range(after.width)
            if after.rgb(x, y) != before.rgb(x, y)
            and themes.contrast(after.rgb(x, y), before.rgb(x, y)) >= 1.1]


def lines_near(picture, rect, side, reach=1, corner=3):
    """The lines of pixels along one side of a rectangle, from `reach`
    pixels outside its border to as far inside, without the corners."""
    x, y, width, height = rect
    if side in ("top", "bottom"):
        edge = y if side == "top" else y + height - 1
        return [picture.area(x + corner, edge + offset, width - 2 * corner, 1)[0]
                for offset in range(-reach, reach + 1)]
    edge = x if side == "left" else x + width - 1
    return [[row[0] for row in picture.area(edge + offset, y + corner, 1, height - 2 * corner)]
            for offset in range(-reach, reach + 1)]


def edge_contrast(picture, rect, window):
    """How well a control's edge stands out against the window on its
    weakest side: on each side, the line near its border that stands out
    most, by the colour most of that line is drawn in."""
    sides = {}
    for side in ("top", "bottom", "left", "right"):
        sides[side] = max(themes.contrast(themes.background([line]), window)
                          for line in lines_near(picture, rect, side))
    weakest = min(sides, key=sides.get)
    return sides[weakest], weakest


class HighContrast(themes.Themed):
    scheme = None
    dpi = 96
    settings = None
    steps = ()

    def setUp(self):
        self.prepare_session()
        self.desktop_window = QT_WINDOW
        if self.scheme:
            self.desktop_window = themes.SCHEMES[self.scheme]["Window"][0]
        self.portal = None
        if self.settings is not None:
            self.portal = Portal(self.session, portal_settings(self.settings))
            self.addCleanup(self.portal.close)
        self.start_program()

    def describe(self):
        return f"{self.id().split('.')[-2]}, step {self.step}"

    def check_switch(self):
        # Both lists filled, and a number selected in the sorted one: what
        # the window shows stays the same from here on.
        self.session.key("Return", "alt+s")
        x, y, width, _ = self.at_screen(themes.LISTS["Sortiert"])
        self.session.click(self.window, x + width // 2, y + self.at_screen((10,))[0])
        if self.portal:
            self.portal.wait_for("answered")
        desktop_picture = None
        for self.step, (change, look) in enumerate(self.steps):
            if change:
                (group, key), value = change
                self.portal.change(group, key, value)
            picture = self.picture_in(look)
            measured = self.measure(picture)
            print(f"\n{self.describe()}: {look}; lowest text {measured['text'][0]:.2f}:1 "
                  f"({measured['text'][1]}), lowest edge {measured['edge'][0]:.2f}:1 "
                  f"({measured['edge'][1]}), selected number {measured['selection']:.2f}:1",
                  file=sys.stderr)
            if look == "contrast":
                self.assert_high_contrast(measured)
            elif desktop_picture is not None:
                changed = changed_pixels(desktop_picture, picture)
                self.assertFalse(changed, f"the window does not look as it did on the "
                                          f"desktop's own colours: {len(changed)} pixels differ, "
                                          f"such as {changed[:3]}, {self.describe()}")
            else:
                desktop_picture = picture

    def window_colour(self, picture):
        return themes.background(picture.area(0, 0, picture.width, picture.height))

    def shows(self, look, picture):
        colour = self.window_colour(picture)
        if look == "desktop":
            return colour == self.desktop_window
        return colour != self.desktop_window and themes.luminance(colour) >= LIGHT

    def picture_in(self, look):
        """The window's picture once it shows the look, up to a deadline."""
        try:
            return wait_for(lambda: (lambda now: now if self.shows(look, now) else None)(
                self.picture()), f"the window in the {look} look", timeout=10)
        except TimeoutError as error:
            self.fail(f"{error}: its window is {self.window_colour(self.picture())}, "
                      f"{self.describe()}")

    def measure(self, picture):
        """The lowest contrast of a text and of an edge, each with what it
        is, and that of the selected number against the selection."""
        texts = {"the heading": self.area(picture, self.at_screen(themes.HEADING),
                                          self.at_screen((4,))[0])}
        for caption, place in themes.LABELS.items():
            texts[f"the caption {caption!r}"] = self.area(picture, self.at_screen(place))
        inset = 2 * self.scale[1]
        lists = {name: self.area(picture, self.at_screen(place), inset)
                 for name, place in themes.LISTS.items()}
        selected = self.selected_rows(lists["Sortiert"])
        texts["the numbers in 'Unsortiert'"] = lists["Unsortiert"]
        texts["the numbers in 'Sortiert'"] = [row for at, row in enumerate(lists["Sortiert"])
                                              if at not in selected]
        ratios = {what: themes.fullest_ink(pixels)[0] for what, pixels in texts.items()}
        # "Sortieren" is greyed once the numbers are sorted: dimmer than the
        # others, as test_themes measures it.
        for name in (name for name in themes.BUTTONS if name != "Sortieren"):
            _, caption = self.button_parts(picture, name)
            ratios[f"the caption of {name!r}"] = themes.fullest_ink(caption, "shaded")[0]
        lowest_text = min(ratios, key=ratios.get)

        window = self.window_colour(picture)
        edges = {}
        for name, place in [*themes.LISTS.items(), ("heading", themes.HEADING)]:
            ratio, side = edge_contrast(picture, self.at_screen(place), window)
            edges[f"{name}, {side}"] = ratio
        lowest_edge = min(edges, key=edges.get)

        band = [lists["Sortiert"][at] for at in selected]
        selection = themes.fullest_ink(band)[0] if band else 0.0
        return {"text": (ratios[lowest_text], lowest_text),
                "edge": (edges[lowest_edge], lowest_edge), "selection": selection}

    @staticmethod
    def selected_rows(pixels):
        """The rows of a list drawn on the selection: those that start in
        another colour than the list's own background."""
        behind = themes.background(pixels)
        return [at for at, row in enumerate(pixels) if row[0] != behind]

    def assert_high_contrast(self, measured):
        ratio, what = measured["text"]
        self.assertGreaterEqual(ratio, TEXT, f"{what} stands at {ratio:.2f}:1, "
                                             f"{self.describe()}")
        self.assertGreaterEqual(measured["selection"], TEXT,
                                f"the selected number stands at {measured['selection']:.2f}:1 "
                                f"against the selection, {self.describe()}")

    def check_edges(self):
        self.step = 0
        ratio, what = self.measure(self.picture_in("contrast"))["edge"]
        self.assertGreaterEqual(ratio, EDGE, f"the edge of {what} stands at {ratio:.2f}:1 "
                                             f"against the window, {self.describe()}")


for name, scheme, settings, steps in ROWS:
    globals()[name] = type(name, (HighContrast,),
                           {"scheme": scheme, "settings": settings, "steps": steps,
                            "test_switch": HighContrast.check_switch})
del name, scheme, settings, steps


# The lists' frames and the heading panel's edges in high contrast.
class Edges(HighContrast):
    settings = {GNOME: True}
    test_edges = HighContrast.check_edges


if __name__ == "__main__":
    unittest.main()
