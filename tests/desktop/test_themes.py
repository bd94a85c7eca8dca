"""The window on the desktop's colours: a light, a dark and a white-on-black
scheme, given the way a Plasma session gives them (kdeglobals in the
session's own home, which Qt's own KDE theme reads where the session says it
is Plasma's), and Qt's default look where no desktop gives any. Every text
and every button picture is measured on the screen for contrast as the
accessibility guidelines (WCAG 2) measure it: texts, by their fullest ink,
at least 4.5:1 against their background, and the colour most of each
picture is drawn in 3:1 against the button's face; the information message
too. The keyboard focus, moved by Tab onto each button,
is measured for the width of its mark and the change it makes, and only the
button that Enter would press shows as the default. The edges of the lists
and of the heading's panel are measured against the window (3:1), and a
selected number against its selection (4.5:1). Every case (scheme,
density, what is looked at) runs in a session of its own; the cases are the
table THEMES."""

import collections
import os
import unittest

from xsession import XSession, wait_for

PROGRAM = os.environ["KALVERO_PROGRAM"]
DESIGN_DPI = 120

# The window's design, in pixels at 120 dpi.
CLIENT = (338, 321)
HEADING = (16, 16, 305, 57)
LABELS = {"Unsortiert:": (16, 104, 65, 16), "Sortiert:": (112, 104, 51, 16)}
LISTS = {"Unsortiert": (16, 128, 73, 177), "Sortiert": (112, 128, 73, 177)}
BUTTONS = {"Erzeugen": (216, 128, 105, 30), "Sortieren": (216, 168, 105, 30),
           "Information": (216, 235, 105, 30), "Schließen": (216, 275, 105, 30)}
# The buttons Tab visits from a list, in order; "Sortieren" is greyed.
TAB_ORDER = ["Erzeugen", "Information", "Schließen"]
DESIGNED_DEFAULT = "Erzeugen"
# The width of a button's picture.
ICON = 20

TEXT = 4.5
GRAPHICS = 3.0
# What a greyed caption reaches at least, as on Qt's own light look: it is
# there, and dimmer than the others.
SEEN = 1.5

# The colour schemes as kdeglobals holds them, in the groups and keys Qt's
# KDE theme reads: for each group the background and the foreground, and,
# for the views' group, the link colour. "light" and "dark" are Plasma's
# Breeze and Breeze Dark; "contrast" is white on black, with yellow for what
# is selected and for links.
SCHEMES = {
    "light": {"Window": ((239, 240, 241), (35, 38, 41)),
              "Button": ((252, 252, 252), (35, 38, 41)),
              "View": ((255, 255, 255), (35, 38, 41), (41, 128, 185)),
              "Selection": ((61, 174, 233), (255, 255, 255)),
              "Tooltip": ((247, 247, 247), (35, 38, 41))},
    "dark": {"Window": ((42, 46, 50), (252, 252, 252)),
             "Button": ((49, 54, 59), (252, 252, 252)),
             "View": ((27, 30, 32), (252, 252, 252), (29, 153, 243)),
             "Selection": ((61, 174, 233), (252, 252, 252)),
             "Tooltip": ((49, 54, 59), (252, 252, 252))},
    "contrast": {"Window": ((0, 0, 0), (255, 255, 255)),
                 "Button": ((0, 0, 0), (255, 255, 255)),
                 "View": ((0, 0, 0), (255, 255, 255), (255, 255, 0)),
                 "Selection": ((255, 255, 0), (0, 0, 0)),
                 "Tooltip": ((0, 0, 0), (255, 255, 255))},
}

# What a row looks at:
#   texts    the heading, the list captions, the numbers in the lists and
#            the buttons' captions reach 4.5:1, their pictures 3:1; the
#            heading stays blue; the greyed caption of "Sortieren" is dimmer
#            than the others and can be seen
#   message  the information message's text and its OK button reach 4.5:1;
#            its OK wears the focus mark, and the window's focused button
#            wears none while the message is open
#   focus    Tab onto each button: a mark at least 2 CSS pixels wide (2
#            screen pixels at 96 dpi, 4 at 192) runs around the
#            whole button and changes what it covers by 3:1; only the
#            focused button shows as the default, "Erzeugen" while the focus
#            is on a list
#   edges    the heading's panel and each list show their edge, on every
#            side, at 3:1 against the window
#   selection  a number clicked in a list reads at 4.5:1 on its selection
#            (measured where the type is large enough for its stems to hold
#            pixels in the text's full colour, or its colour reads by far)
# A scheme of None is Qt's own look, with no desktop giving colours.
THEMES = [
    (None, 96, "texts focus edges"),
    (None, 192, "edges selection"),
    ("light", 96, "texts message focus edges selection"),
    ("light", 192, "texts focus edges"),
    ("dark", 96, "texts message focus edges selection"),
    ("dark", 192, "texts message focus selection"),
    ("contrast", 96, "texts message focus edges selection"),
    ("contrast", 192, "texts edges"),
]


def kdeglobals(scheme):
    lines = []
    for group, colours in SCHEMES[scheme].items():
        lines.append(f"[Colors:{group}]")
        for key, colour in zip(("BackgroundNormal", "ForegroundNormal", "ForegroundLink"),
                               colours):
            lines.append(f"{key}={','.join(map(str, colour))}")
        lines.append("")
    return "\n".join(lines)


def luminance(rgb):
    """The relative luminance of an sRGB colour (WCAG 2)."""
    def linear(channel):
        value = channel / 255
        return value / 12.92 if value <= 0.04045 else ((value + 0.055) / 1.055) ** 2.4
    red, green, blue = map(linear, rgb)
    return 0.2126 * red + 0.7152 * green + 0.0722 * blue


def contrast(one, other):
    lighter, darker = sorted((luminance(one) + 0.05, luminance(other) + 0.05), reverse=True)
    return lighter / darker


def background(pixels):
    """The colour most of the pixels have."""
    return collections.Counter(pixel for row in pixels for pixel in row).most_common(1)[0][0]


def row_backgrounds(pixels, behind=None):
    """The background of each row: one colour for all, or, where the
    background is shaded from top to bottom as a button's face, the colour
    each row starts with."""
    if behind == "shaded":
        return [row[0] for row in pixels]
    behind = behind or background(pixels)
    return [behind] * len(pixels)


def fullest_ink(pixels, behind=None):
    """The contrast of a text's fullest ink against its background: of the
    pixel that stands out most. However a face draws its strokes and smooths
    their edges, a text's stems hold pixels in its full colour."""
    rows = row_backgrounds(pixels, behind)
    return max(contrast(pixel, rows[y]) for y, row in enumerate(pixels) for pixel in row), rows[0]


def inked(pixel, behind):
    return contrast(pixel, behind) > 1.1


def ink_columns(pixels, behind=None):
    """The columns that hold anything but the background."""
    rows = row_backgrounds(pixels, behind)
    return [x for x in range(len(pixels[0]))
            if any(inked(row[x], rows[y]) for y, row in enumerate(pixels))]


def split_at_widest_gap(columns):
    """The columns left and right of the widest gap between them: a
    button's picture and its caption, which Qt sets apart by more than a
    caption's letters stand apart."""
    gaps = [(columns[i + 1] - columns[i], i) for i in range(len(columns) - 1)]
    _, at = max(gaps, key=lambda gap: (gap[0], -gap[1]))
    return columns[:at + 1], columns[at + 1:]


def main_colour(pixels, behind=None):
    """The colour that most of a picture is drawn in, and its contrast
    against the background of every row it is drawn in."""
    rows = row_backgrounds(pixels, behind)
    counts = collections.Counter(pixel for y, row in enumerate(pixels) for pixel in row
                                 if inked(pixel, rows[y]))
    colour = counts.most_common(1)[0][0]
    return colour, min(contrast(colour, rows[y]) for y, row in enumerate(pixels)
                       if colour in row)


def edge_contrast(pixels, window, line):
    """The contrast of a control's edge against the window, on the side where
    it is lowest, and that side: on each side, the colour most of the
    outermost lines (as wide as a line of the control's frame) have."""
    height, width = len(pixels), len(pixels[0])
    margin = 3 * line
    sides = {
        "top": [[pixels[y][x] for x in range(margin, width - margin)] for y in range(line)],
        "bottom": [[pixels[height - 1 - y][x] for x in range(margin, width - margin)]
                   for y in range(line)],
        "left": [[pixels[y][x] for y in range(margin, height - margin)] for x in range(line)],
        "right": [[pixels[y][width - 1 - x] for y in range(margin, height - margin)]
                  for x in range(line)],
    }
    return min((max(contrast(background([strip]), window) for strip in strips), side)
               for side, strips in sides.items())


def columns_of(pixels, columns):
    return [[row[x] for x in columns] for row in pixels]


class Themed(unittest.TestCase):
    scheme = None
    dpi = 96

    def setUp(self):
        self.prepare_session()
        self.start_program()

    def prepare_session(self):
        """A session of its own, in the row's colour scheme."""
        self.session = XSession(dpi=self.dpi, width=1920, height=1080)
        self.addCleanup(self.session.close)
        for name in ("QT_QPA_PLATFORMTHEME", "QT_STYLE_OVERRIDE", "XDG_CURRENT_DESKTOP",
                     "KDE_FULL_SESSION", "KDE_SESSION_VERSION"):
            self.session.env.pop(name, None)
        if self.scheme:
            folder = self.session.env["XDG_CONFIG_HOME"]
            os.makedirs(folder, exist_ok=True)
            with open(os.path.join(folder, "kdeglobals"), "w", encoding="utf-8") as text:
                text.write(kdeglobals(self.scheme))
            # As a Plasma session has it.
            self.session.env.update(KDE_FULL_SESSION="true", KDE_SESSION_VERSION="5",
                                    XDG_CURRENT_DESKTOP="KDE")

    def start_program(self):
        self.process, self.window = self.session.start(PROGRAM)
        self.session.wait_for_focus(self.window)
        wait_for(lambda: self.session.framed(self.window), "the frame")
        self.session.round_trip(self.window)
        self.scale = self.design_scale()

    def design_scale(self):
        """Screen pixels to a pixel of the design, as the form sizes its
        controls, and screen pixels to a logical pixel: one at every
        density."""
        width = self.session.client_geometry(self.window)[2]
        logical = self.dpi / DESIGN_DPI
        if round(CLIENT[0] * logical) != width:
            self.fail(f"the window is {width} pixels wide, not the design's at {self.dpi} dpi")
        return logical, 1

    def at_screen(self, design):
        logical, ratio = self.scale
        return tuple(round(value * logical) * ratio for value in design)

    def picture(self, window=None):
        self.session.round_trip(self.window)
        return self.session.picture(window or self.window)

    def area(self, picture, rect, inset=0):
        x, y, width, height = rect
        return picture.area(x + inset, y + inset, width - 2 * inset, height - 2 * inset)

    def ring_width(self):
        """The least width of the focus mark, in screen pixels."""
        return -(-2 * self.dpi // 96)

    def describe(self):
        return f"{self.scheme or 'Qt default'} at {self.dpi} dpi"

    def assert_text(self, what, pixels, behind=None):
        ratio, behind = fullest_ink(pixels, behind)
        self.assertGreaterEqual(ratio, TEXT, f"{what} stands at {ratio:.2f}:1 against its "
                                             f"background {behind}, {self.describe()}")
        return ratio

    def button_parts(self, picture, name):
        """The picture and the caption of a button, each with the face left
        of the picture in every row: the face is shaded from top to bottom."""
        inside = self.area(picture, self.at_screen(BUTTONS[name]), self.ring_width() + 2)
        picture_columns, caption_columns = split_at_widest_gap(ink_columns(inside, "shaded"))
        face = [row[0] for row in inside]
        with_face = lambda columns: [[shade] + [row[x] for x in columns]
                                     for shade, row in zip(face, inside)]
        return with_face(picture_columns), with_face(caption_columns)

    def greyed_caption(self, picture, name):
        """The caption of a greyed button, which may not be seen: what lies
        right of the picture, as wide as the button's pictures are, from
        where the picture starts."""
        inside = self.area(picture, self.at_screen(BUTTONS[name]), self.ring_width() + 2)
        start = ink_columns(inside, "shaded")[0] + self.at_screen((ICON,))[0] + 1
        return [[row[0]] + row[start:] for row in inside]

    # -- what a row looks at ---------------------------------------------

    def check_texts(self):
        self.session.key("Return", "alt+s")
        picture = self.picture()
        heading = self.area(picture, self.at_screen(HEADING), self.at_screen((4,))[0])
        self.assert_text("the heading", heading)
        behind = background(heading)
        blue = max((pixel for row in heading for pixel in row),
                   key=lambda pixel: contrast(pixel, behind))
        self.assertTrue(blue[2] > blue[0] and blue[2] > blue[1],
                        f"the heading is drawn in {blue}, not in a blue, {self.describe()}")
        for caption, place in LABELS.items():
            self.assert_text(f"the caption {caption!r}", self.area(picture, self.at_screen(place)))
        for name, place in LISTS.items():
            self.assert_text(f"the numbers in the list {name!r}",
                             self.area(picture, self.at_screen(place), 2 * self.scale[1]))
        captions = {}
        for name in BUTTONS:
            if name == "Sortieren":
                greyed = fullest_ink(self.greyed_caption(picture, name), "shaded")[0]
                continue
            shape, caption = self.button_parts(picture, name)
            captions[name] = self.assert_text(f"the caption of {name!r}", caption, "shaded")
            colour, ratio = main_colour(shape, "shaded")
            face = shape[0][0]
            self.assertGreaterEqual(ratio, GRAPHICS,
                                    f"the picture of {name!r} is drawn in {colour}, "
                                    f"{ratio:.2f}:1 against the face {face}, {self.describe()}")
        self.assertLess(greyed, min(captions.values()),
                        f"the greyed caption of 'Sortieren' stands out as much as the others "
                        f"({greyed:.2f}:1), {self.describe()}")
        self.assertGreaterEqual(greyed, SEEN, f"the greyed caption of 'Sortieren' cannot be told "
                                              f"from its face ({greyed:.2f}:1), {self.describe()}")

    def check_message(self):
        # "Erzeugen" has the focus from the start.
        before = self.picture()
        self.session.key("alt+i")
        message = self.session.wait_for_window("Informationen", pid=self.process.pid)
        self.session.wait_for_focus(message)
        self.session.round_trip(message)
        picture = self.session.picture(message)
        pixels = picture.area(0, 0, picture.width, picture.height)
        behind = background(pixels)
        inked = [y for y, row in enumerate(pixels)
                 if any(contrast(pixel, behind) > 1.1 for pixel in row)]
        # The rows of the text (with the icon beside it) and, below them,
        # those of the OK button: the last block of inked rows.
        blocks = [[inked[0]]]
        for y in inked[1:]:
            if y == blocks[-1][-1] + 1:
                blocks[-1].append(y)
            else:
                blocks.append([y])
        self.assertGreaterEqual(len(blocks), 2, "the message shows no text above its button")
        button_rows = blocks[-1]
        above = pixels[:blocks[-2][-1] + 1]
        # The icon stands left of the text, apart from it.
        columns = ink_columns(above, behind)
        runs = [[columns[0]]]
        for x in columns[1:]:
            if x <= runs[-1][-1] + 2:
                runs[-1].append(x)
            else:
                runs.append([x])
        text = columns_of(above, [x for run in runs[1:] for x in run])
        self.assertTrue(text and text[0], "the message shows no text beside its icon")
        self.assert_text("the message's text", text, behind)
        button = pixels[button_rows[0]:button_rows[-1] + 1]
        button_columns = ink_columns(button, behind)
        inset = 4 * self.scale[1]
        inside = [row[button_columns[0] + inset:button_columns[-1] - inset]
                  for row in button[inset:-inset]]
        self.assert_text("the caption of the message's OK button", inside)
        # One focus mark on the screen: the message's OK wears it, all
        # round, and the window's focused button no longer does.
        # Each side measured on one line across it, away from the caption and
        # the corners, against the face beyond the mark on that line.
        ok = [row[button_columns[0]:button_columns[-1] + 1] for row in button]
        needed = self.ring_width()
        across, down = ok[len(ok) // 2], [row[len(ok[0]) // 6] for row in ok]
        widths = {}
        for side, line in (("top", down), ("bottom", down[::-1]),
                           ("left", across), ("right", across[::-1])):
            face = line[3 * needed]
            widths[side] = next((at for at, pixel in enumerate(line)
                                 if contrast(pixel, face) < GRAPHICS), len(line))
        self.assertTrue(all(width >= needed for width in widths.values()),
                        f"the message's OK wears no focus mark {needed} pixels wide all round "
                        f"(3:1 against its face): {widths}, {self.describe()}")
        with self.subTest("the window's focused button, its mark gone while the message "
                          "is open"):
            self.assert_ring(DESIGNED_DEFAULT, before, self.picture(), needed)
        self.session.key("Return")
        self.session.wait_until_gone("Informationen")

    def check_edges(self):
        picture = self.picture()
        window = background(picture.area(0, 0, picture.width, picture.height))
        for what, place in [("the heading's panel", HEADING)] + [
                (f"the list {name!r}", place) for name, place in LISTS.items()]:
            ratio, side = edge_contrast(self.area(picture, self.at_screen(place)), window,
                                        self.scale[1])
            self.assertGreaterEqual(ratio, GRAPHICS,
                                    f"the {side} edge of {what} stands at {ratio:.2f}:1 against "
                                    f"the window {window}, {self.describe()}")

    def check_selection(self):
        self.session.key("Return")
        x, y, width, height = self.at_screen(LISTS["Unsortiert"])
        inset = 3 * self.scale[1]
        numbers = self.area(self.picture(), (x, y, width, height), inset)
        rows = [row for row, line in enumerate(numbers)
                if any(inked(pixel, numbers[0][0]) for pixel in line)]
        self.assertTrue(rows, f"the list shows no numbers, {self.describe()}")
        self.session.click(self.window, x + width // 2, y + inset + rows[0] + 2)
        wait_for(lambda: self.area(self.picture(), (x, y, width, height), inset) != numbers,
                 "the number to show as selected")
        inside = self.area(self.picture(), (x, y, width, height), inset)
        # The rows of the selection, which the style may shade from top to
        # bottom: where the list's background gave way to it.
        base = numbers[0][0]
        selected = [line for line in inside if line[0] != base and line[-1] != base]
        self.assertTrue(selected, f"no number shows as selected, {self.describe()}")
        self.assert_text("the selected number", selected, "shaded")

    def check_focus(self):
        # With the focus on a list no button has it, and "Erzeugen" is the
        # default.
        at_start = self.picture()
        x, y, width, height = self.at_screen(LISTS["Unsortiert"])
        self.session.click(self.window, x + width // 2, y + height // 2)
        on_list = self.picture_once_changed(DESIGNED_DEFAULT, at_start,
                                            "the focus to leave it for a list")
        focused = {}
        for name in TAB_ORDER:
            self.session.key("Tab")
            focused[name] = self.picture_once_changed(name, on_list, "the focus")
        needed = self.ring_width()
        for name in TAB_ORDER:
            with self.subTest(focus=name):
                self.assert_ring(name, focused[name], on_list, needed)
                for other in BUTTONS:
                    if other == name:
                        continue
                    rect = self.at_screen(BUTTONS[other])
                    now, before = self.area(focused[name], rect), self.area(on_list, rect)
                    if other == DESIGNED_DEFAULT:
                        self.assertTrue(now != before,
                                        f"with the focus on {name!r}, {other!r} still shows "
                                        f"as the default, {self.describe()}")
                    else:
                        self.assertTrue(now == before,
                                        f"with the focus on {name!r}, {other!r} looks other "
                                        f"than with the focus on a list, {self.describe()}")
        # Not focused and not the default, "Erzeugen" looks the same wherever
        # the focus is.
        rect = self.at_screen(BUTTONS[DESIGNED_DEFAULT])
        self.assertTrue(self.area(focused["Information"], rect)
                        == self.area(focused["Schließen"], rect),
                        f"{DESIGNED_DEFAULT!r} looks other with the focus on 'Information' "
                        f"than on 'Schließen', {self.describe()}")

    def picture_once_changed(self, name, before, what):
        """The window's picture once the button looks other than it did."""
        rect = self.at_screen(BUTTONS[name])
        try:
            return wait_for(lambda: (lambda now: now if self.area(now, rect) != self.area(
                before, rect) else None)(self.picture()), f"{what} on {name!r}")
        except TimeoutError as error:
            self.fail(f"{error}: {name!r} looks the same with the focus and without, "
                      f"{self.describe()}")

    def assert_ring(self, name, focused, unfocused, needed):
        """The focus mark runs around the whole button, at least `needed`
        screen pixels wide, each of its pixels 3:1 against the same pixel
        without the focus. It may leave the button's outline, one logical
        pixel, as the style draws it; where the outline rounds the corners,
        within two logical pixels of them, the mark is not measured."""
        x, y, width, height = self.at_screen(BUTTONS[name])
        now = self.area(focused, (x, y, width, height))
        before = self.area(unfocused, (x, y, width, height))
        changed = lambda column, row: contrast(now[row][column], before[row][column]) >= GRAPHICS

        outline = self.scale[1]

        def depth(steps):
            """How many pixels the mark is wide where a line from the edge
            inwards crosses it."""
            count = 0
            for at, (column, row) in enumerate(steps):
                if changed(column, row):
                    count += 1
                elif count or at >= outline:
                    break
            return count

        corner = outline + 2 * self.scale[1]
        across, down = range(corner, width - corner), range(corner, height - corner)
        sides = {
            "top": [depth((c, r) for r in range(height)) for c in across],
            "bottom": [depth((c, r) for r in reversed(range(height))) for c in across],
            "left": [depth((c, r) for c in range(width)) for r in down],
            "right": [depth((c, r) for c in reversed(range(width))) for r in down],
        }
        thinnest = {side: min(depths) for side, depths in sides.items()}
        self.assertTrue(all(value >= needed for value in thinnest.values()),
                        f"the focus mark on {name!r} is not {needed} pixels wide all round "
                        f"(3:1 against the button without the focus): {thinnest}, "
                        f"{self.describe()}")


def themed_case(scheme, dpi, checks):
    name = (scheme or "default").capitalize() + str(dpi)
    attributes = {"scheme": scheme, "dpi": dpi}
    for check in checks.split():
        attributes["test_" + check] = getattr(Themed, "check_" + check)
    return name, type(name, (Themed,), attributes)


for row in THEMES:
    name, case = themed_case(*row)
    globals()[name] = case
del row, name, case


if __name__ == "__main__":
    unittest.main()
