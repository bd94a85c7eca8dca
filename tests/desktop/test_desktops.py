"""The window on the desktops it meets: openbox, twm (which frames a window
without saying so), icewm (title-bar buttons by the window's functions, and a
task bar), the desktops students use (metacity, mutter, kwin_x11, xfwm4,
fluxbox, i3), no window manager at all, and a window manager that starts only
once the window is up, each at the screen densities where they differ, on one
monitor or two, and on screens too small for the window at its density; and
the density changed while the window is shown. Every case (set-up, desktop,
density, what is looked at) runs in a session of its own; the cases are the
tables DESKTOPS and DENSITY_CHANGES."""

import os
import unittest

from design import CAPTIONS, CLIENT, DESIGN_DPI, HEADING, TITLE
from xsession import Monitor, XSession, wait_for

PROGRAM = os.environ["KALVERO_PROGRAM"]
# How far right of its label a caption is looked for: the gap before the next
# control is wider.
BEYOND_CAPTION = 20
NAVY = (0, 0, 128)

# The screens a row can have: its size, and the RandR monitors it is split
# into (none: the screen is one monitor). Two monitors side by side, the
# primary one left, right, or neither marked primary.
FULL_HD = (1920, 1080)


def side_by_side(primary):
    return {"screen": (2 * FULL_HD[0], FULL_HD[1]),
            "monitors": [Monitor(0, 0, *FULL_HD, primary == "left", "left"),
                         Monitor(FULL_HD[0], 0, *FULL_HD, primary == "right", "right")]}


SETUPS = {
    None: {"screen": FULL_HD},
    # The densities at either end, on the usual screen.
    "extreme": {"screen": FULL_HD},
    "primary left": side_by_side("left"),
    "primary right": side_by_side("right"),
    "no primary": side_by_side(None),
    # Too small for the window at 192 dpi, and at 240 dpi, with its frame.
    "small": {"screen": (640, 480)},
    "small 800x600": {"screen": (800, 600)},
}
# Motif's window functions (_MOTIF_WM_HINTS: flags, functions, ...): the
# window offers to be moved, minimised and closed, and nothing else.
MOTIF_FUNCTIONS = 1
MOTIF_MOVE_MINIMISE_CLOSE = 4 | 8 | 32
ALLOWED = {"_NET_WM_ACTION_MOVE", "_NET_WM_ACTION_MINIMIZE", "_NET_WM_ACTION_CLOSE"}
NOT_ALLOWED = {"_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ",
               "_NET_WM_ACTION_MAXIMIZE_VERT"}
# icewm names the windows of its title-bar buttons and of its task bar's
# pane, whose children are the task buttons.
TITLE_BAR_BUTTONS = {"Minimize": True, "Close": True, "Maximize": False}
TASK_PANE = "TaskPane"

# What each row looks at:
#   size      the client area is the design's at the density, to a pixel
#   centred   the window, frame and all, stands in the middle of the screen,
#             by the frame drawn (where the window manager's frame window holds
#             invisible borders, the frame it announces), to a pixel
#   message   "Informationen" is the window's dialog and stands in the middle
#   heading   the heading stays navy while the message has the focus
#   move      a move with xdotool stays, also through minimise and restore
#   drag      so does a drag of the title bar
#   captions  the list captions are whole, colon and all
#   moved     the message opened after the window was moved to the other
#             monitor stands in the middle of that one
#   fits      the window, frame and all, lies within the free area (what the
#             panels leave), to the pixel, in the proportions of its design, as
#             large as fits, and is centred as far as the free area lets it
#   message_fits  so does the message
#   message_wraps  (on a small screen) where the message's lines wrap, or its
#             type is made smaller, it takes the free area's width; its type
#             is never larger than the desktop's
#   panel     the task bar lies along the bottom of the screen
#   functions the window offers only move, minimise and close
#   taskbar   the message stays off the task bar
#   reframed  (with the tests' own window manager, started late) the window
#             framed without news of the frame, then the frame announced, then
#             changed, is centred anew after each step
#   misannounced  (with the tests' own window manager) the window framed, then
#             its frame drawn with a title bar half as high again as the one
#             announced, stands centred by the frame drawn
#   redecorated  (the same) the frame then changed alone, its extents and
#             the frame window, with no configure of the window, is centred anew
#   translucent  (the same) the window framed in a frame window with an alpha
#             channel and borders left clear around the frame announced, as
#             compositing window managers draw theirs, stands centred by the
#             frame announced; and again once only the announcement changed
#   reshaped  (the same) the window stands centred by its opaque frame window
#             also once that changed alone: no announcement, no configure
#   answered_late  (the same) a window manager that answers the program's
#             move only after it has drawn a new frame leaves it centred
#   elsewhere  (the same) the window moved into a new frame window of the
#             same sides elsewhere, as a window manager starting anew does, is
#             centred again, not taken for moved by the user
# The window and the message are centred on the monitor each belongs to: the
# window on the primary one (the first where none is), the message on the
# window's. "late" starts the window manager only once the window is on the
# screen. A row's fourth entry is its set-up, from SETUPS.
EVERYTHING = "size centred message heading move drag captions"
DESKTOPS = [
    ("openbox", 96, EVERYTHING),
    ("openbox", 120, EVERYTHING),
    ("openbox", 144, EVERYTHING),
    ("openbox", 192, EVERYTHING),
    ("openbox", 240, EVERYTHING),
    ("twm", 120, "size centred message heading move drag"),
    ("twm", 192, "size centred message heading move drag"),
    (None, 96, "size centred message heading move"),
    (None, 192, "size centred message heading move"),
    ("late openbox", 120, "centred"),
    ("late openbox", 192, "centred"),
    ("late twm", 120, "centred"),
    ("scripted", 120, "misannounced"),
    ("scripted", 192, "misannounced"),
    ("openbox", 72, EVERYTHING, "extreme"),
    ("openbox", 288, "size centred message heading move captions", "extreme"),
    (None, 288, "size centred message", "extreme"),
    ("openbox", 120, "centred message moved", "primary left"),
    ("openbox", 120, "centred message moved", "primary right"),
    ("openbox", 192, "centred message moved", "primary right"),
    ("openbox", 120, "centred message", "no primary"),
    (None, 120, "centred message moved", "primary right"),
    ("openbox", 192, "fits message_fits message_wraps", "small"),
    (None, 192, "fits message_fits message_wraps", "small"),
    ("openbox", 240, "fits message_fits message_wraps", "small 800x600"),
    ("late scripted", 120, "reframed"),
    ("late scripted", 192, "reframed"),
    ("icewm", 120, "size centred message heading move functions taskbar"),
    ("icewm", 192, "size centred message functions taskbar"),
    # A frame that changes alone, without a configure of the window.
    ("late scripted", 144, "redecorated"),
    ("late scripted", 240, "redecorated"),
    # Frames that change in one way only, and a window manager that takes
    # the program's moves late.
    ("scripted", 144, "translucent"),
    ("scripted", 240, "translucent"),
    ("late scripted", 96, "reshaped answered_late elsewhere"),
    ("late scripted", 288, "reshaped answered_late elsewhere"),
    # A task bar on screens too small for the window at its density.
    ("icewm", 192, "panel fits message_fits message_wraps", "small"),
    ("icewm", 240, "panel fits message_fits message_wraps", "small 800x600"),
    # The desktops students use.
    ("metacity", 120, "size centred message heading move drag"),
    ("metacity", 192, "size centred message heading move drag"),
    ("mutter", 120, "size centred message heading move"),
    ("mutter", 192, "size centred message heading move"),
    ("kwin_x11", 120, "size centred message heading move"),
    ("kwin_x11", 192, "size centred message heading move"),
    ("xfwm4", 120, "size centred message heading move drag"),
    ("xfwm4", 192, "size centred message heading move drag"),
    ("fluxbox", 120, "size centred message heading move drag"),
    ("fluxbox", 192, "size centred message heading move drag"),
    ("i3", 120, "size centred message heading move"),
    ("i3", 192, "size centred message heading move"),
]

def coverage(picture, x, y, width, height):
    """How much ink each pixel of a rectangle holds, from 0 (the background
    at its top left corner) to 1 (black)."""
    background = sum(picture.rgb(x, y))
    return [[max(0.0, min(1.0, 1 - sum(picture.rgb(column, row)) / background))
             for column in range(x, x + width)] for row in range(y, y + height)]


def runs(indices):
    """Consecutive indices, grouped: [2, 3, 7] gives [[2, 3], [7]]."""
    groups = []
    for index in indices:
        if groups and index == groups[-1][-1] + 1:
            groups[-1].append(index)
        else:
            groups.append([index])
    return groups


def final_colon(ink, threshold=0.2):
    """Whether the text in the coverage rectangle ends in a whole colon.

    The colon is the last inked columns whose ink lies only in two runs of
    rows, the dots, one above the other. A clear column stands before it, or,
    at small sizes where its edge touches the glyph before, its first column
    is fainter than its strongest: the stroke ends of a "t" whose colon is
    missing also lie in two such runs, but they grow out of the stem, fading
    to the right. Each dot is about as wide as it is high and holds about as
    much ink as a square; a colon cut by the edge of its label leaves a sliver
    narrower than that."""
    columns = [column for column in zip(*ink)]
    inked = [index for index, column in enumerate(columns) if max(column) > threshold]
    if not inked:
        return False
    right = inked[-1]
    dots = runs([row for row, value in enumerate(columns[right]) if value > threshold])
    if len(dots) != 2:
        return False
    rows = {row for dot in dots for row in range(dot[0] - 1, dot[-1] + 2)}
    left = right
    while left > 0 and max(columns[left - 1]) > threshold and all(
            value <= threshold for row, value in enumerate(columns[left - 1]) if row not in rows):
        left -= 1
    clear_before = left == 0 or max(columns[left - 1]) <= threshold
    for dot in dots:
        pixels = [row[left:right + 1] for row in ink[max(0, dot[0] - 1):dot[-1] + 2]]
        total = sum(map(sum, pixels))
        profile = [sum(column) for column in zip(*pixels)]
        width = total / max(profile)
        height = total / max(map(sum, pixels))
        if width < 0.75 * height or total < 0.6 * height * height:
            return False
        if not clear_before and profile[0] >= max(profile):
            return False
    return True


def drawing(ink):
    """The coverage rectangle in characters, for a failure's message."""
    return "\n".join("".join(" .:#"[min(3, int(value * 4))] for value in row) for row in ink)


# The message's text: its lines, three of them empty.
MESSAGE_LINES = 10


def text_bands(picture):
    """The bands of rows that hold dark grey ink in a picture of the message,
    right of the message's picture (the first columns that hold any) and
    above its button (the last band): its lines of text, where they do not
    touch."""
    inked = [[max(pixel) - min(pixel) < 40 and sum(pixel) < 300
              for pixel in (picture.rgb(x, y) for x in range(picture.width))]
             for y in range(picture.height)]
    # The columns of the picture and the text, in the rows above the button,
    # whose focus mark may reach across both.
    blocks = runs([y for y in range(picture.height) if any(inked[y])])
    above = inked[:blocks[-1][0]] if len(blocks) > 1 else inked
    columns = runs([x for x in range(picture.width) if any(row[x] for row in above)])
    if not columns:
        return []
    return runs([y for y in range(picture.height) if any(inked[y][columns[0][-1] + 1:])])[:-1]


def text_lines(picture):
    """The lines of text in a picture of the message whose lines do not
    touch, as the eye finds them: the tops of its bands. A band of only a few
    rows, such as the dot of an "i" in a line of small letters, belongs to
    the line below it."""
    bands = text_bands(picture)
    if not bands:
        return []
    tallest = max(len(band) for band in bands)
    tops = []
    joined = False
    for band in bands:
        if not joined:
            tops.append(band[0])
        joined = len(band) < tallest / 3
    return tops


def line_spacing(tops):
    """How many lines of text there are from the first to the last of the
    tops, empty ones between them too, and how far apart they stand: one
    line's spacing is the gap that most pairs of neighbours have."""
    gaps = [below - above for above, below in zip(tops, tops[1:])]
    single = [gap for gap in gaps if gap < 1.5 * min(gaps)]
    guess = sum(single) / len(single)
    lines = 1 + sum(round(gap / guess) for gap in gaps)
    return lines, (tops[-1] - tops[0]) / (lines - 1)


# The message at the desktop's type, by density: its lines, their spacing,
# the height of its last line, and the height of its box.
DESKTOP_TYPE = {}


def settled_picture(session, window):
    """The window's picture once two in a row, a round trip apart, agree: on
    a busy machine the program may paint a new window in more than one
    turn."""
    pictures = [None]

    def settled():
        session.round_trip(window)
        pictures.append(session.picture(window).data)
        return pictures[-1] == pictures[-2]

    wait_for(settled, "the picture to settle")
    return session.picture(window)


def message_at_desktop_type(dpi):
    """The message's lines and their spacing as it stands on a screen wide
    and high enough for it at the density, in the desktop's type, taken once
    for each density: a session of its own without a window manager."""
    if dpi not in DESKTOP_TYPE:
        with XSession(dpi=dpi, width=FULL_HD[0], height=FULL_HD[1],
                      window_manager=None) as session:
            process, window = session.start(PROGRAM)
            session.wait_for_focus(window)
            session.key("alt+i")
            message = session.wait_for_window("Informationen", pid=process.pid)
            picture = settled_picture(session, message)
            DESKTOP_TYPE[dpi] = (*line_spacing(text_lines(picture)),
                                 len(text_bands(picture)[-1]),
                                 session.client_geometry(message)[3])
    return DESKTOP_TYPE[dpi]


class Desktop(unittest.TestCase):
    window_manager = "openbox"
    late = False
    dpi = DESIGN_DPI
    setup = SETUPS[None]

    def setUp(self):
        width, height = self.setup["screen"]
        self.session = XSession(dpi=self.dpi, width=width, height=height,
                                monitors=self.setup.get("monitors"),
                                window_manager=None if self.late else self.window_manager)
        self.addCleanup(self.session.close)
        self.process, self.window = self.session.start(PROGRAM)
        if self.late:
            self.session.start_window_manager(self.window_manager)

    def at_screen(self, design):
        return tuple(round(value * self.dpi / DESIGN_DPI) for value in design)

    def assert_centred(self, window, what, monitor):
        """The window, by the frame drawn around it, stands in the middle of
        the monitor, to a pixel, and stays there."""
        try:
            self.session.wait_until_centred(window, monitor, drawn=True)
        except TimeoutError as error:
            self.fail(f"{what}: {error}")
        self.session.round_trip(window)
        # Judged by one reading: a window manager may rewrite its frame's
        # announcement at any time (kwin does as the focus changes).
        offset = self.session.centring_offset(window, monitor, drawn=True)
        self.assertTrue(all(abs(pixels) <= 1 for pixels in offset),
                        f"{what} left the middle again: it stands {offset} from it")

    def free_edges(self, window):
        """What the panels leave of the monitor the window belongs to: left,
        top, right and bottom edges, in screen pixels."""
        free = self.session.free_area()
        monitor = self.session.monitor_of(window)
        return (max(free[0], monitor.x), max(free[1], monitor.y),
                min(free[0] + free[2], monitor.x + monitor.width),
                min(free[1] + free[3], monitor.y + monitor.height))

    def assert_within_free_area(self, window, what):
        """The window, frame and all, lies within what the panels leave of
        the monitor it belongs to, to the pixel: its title bar can be
        reached, and every control is on the screen. The frame and the free
        area are both what X tells, in screen pixels; nothing is rounded."""
        x, y, width, height = self.session.frame_geometry(window)
        left, top, right, bottom = self.free_edges(window)
        over = {"left": left - x, "top": top - y, "right": x + width - right,
                "bottom": y + height - bottom}
        over = {edge: pixels for edge, pixels in over.items() if pixels > 0}
        self.assertFalse(over, f"{what} runs off the free area {left},{top} to {right},{bottom} "
                               f"by {over} pixels: its frame is {width}x{height} at {x},{y}")

    def assert_centred_in_free_area(self, window, what):
        """The window, frame and all, stands in the middle of its monitor as
        far as the free area lets it: where it does not fit there, it stands
        against the free area's edge."""
        monitor = self.session.monitor_of(window)
        left, top, right, bottom = self.free_edges(window)

        def off():
            x, y, width, height = self.session.frame_geometry(window)
            want_x = min(max(monitor.x + (monitor.width - width) / 2, left), right - width)
            want_y = min(max(monitor.y + (monitor.height - height) / 2, top), bottom - height)
            return x - want_x, y - want_y

        try:
            wait_for(lambda: all(abs(pixels) <= 1 for pixels in off()),
                     f"{what} to stand centred")
        except TimeoutError:
            # Where it stands off the free area, that is the worse fault.
            self.assert_within_free_area(window, what)
            self.fail(f"{what} stands {off()} from the middle of the monitor {monitor}, as far "
                      f"as the free area {left},{top} to {right},{bottom} lets it: its frame "
                      f"is {self.session.frame_geometry(window)}")

    def open_message(self):
        self.session.wait_for_focus(self.window)
        self.session.key("alt+i")
        message = self.session.wait_for_window("Informationen", pid=self.process.pid)
        self.session.wait_for_focus(message)
        return message

    def close_message(self):
        # A window manager may hand the focus on meanwhile (fluxbox gives it
        # back to the window a moment after the message took it).
        for message in self.session.windows("Informationen", self.process.pid)[:1]:
            self.session.wait_for_focus(message)
        self.session.key("Escape")
        self.session.wait_until_gone("Informationen")

    def heading(self):
        """The inside of the heading, without its raised edge."""
        x, y, width, height = self.at_screen(HEADING)
        edge = self.at_screen((4,))[0]
        return self.session.picture(self.window).area(x + edge, y + edge, width - 2 * edge,
                                                      height - 2 * edge)

    def place(self):
        return self.session.client_geometry(self.window)[:2]

    def wait_for_place(self, client=None, frame=None):
        """Waits until the window's client area or its frame has its top left
        corner where it was put, and returns where the client area stands."""
        at = lambda: ((client is not None and self.place() == client)
                      or (frame is not None and self.session.frame_geometry(self.window)[:2]
                          == frame))
        try:
            wait_for(at, "the window to stand where it was put")
        except TimeoutError:
            self.fail(f"the window never stood where it was put ({client or frame}), or was "
                      f"moved back at once: its client area is at {self.place()}, its frame at "
                      f"{self.session.frame_geometry(self.window)}")
        return self.place()

    def assert_stays(self, placed):
        self.session.round_trip(self.window)
        self.assertEqual(self.place(), placed, "the program moved the window back")
        if self.window_manager is None or not self.session.manager.minimises:
            return
        self.session.minimise(self.window)
        self.session.restore(self.window)
        self.session.round_trip(self.window)
        self.assertEqual(self.place(), placed, "the window moved on being restored")

    def settled(self):
        """Waits until the window manager has framed the window and the
        program and the window manager have done placing it."""
        self.session.wait_until_settled(self.window)

    # -- what a row looks at ---------------------------------------------

    def assert_design_size(self, dpi):
        """The client area is the design's at the density, to a pixel."""
        width, height = self.session.client_geometry(self.window)[2:]
        expected = [value * dpi / DESIGN_DPI for value in CLIENT]
        self.assertTrue(abs(width - expected[0]) <= 1 and abs(height - expected[1]) <= 1,
                        f"the client area is {width}x{height}, the design at {dpi} dpi "
                        f"{expected[0]:g}x{expected[1]:g}")

    def check_size(self):
        self.session.round_trip(self.window)
        self.assert_design_size(self.dpi)

    def check_centred(self):
        self.assert_centred(self.window, "the window", self.session.home_monitor())

    def check_message(self):
        message = self.open_message()
        self.assertEqual(self.session.transient_for(message), self.window,
                         "the message is not the window's dialog")
        self.assert_centred(message, "the message", self.session.monitor_of(self.window))
        self.close_message()

    def check_moved(self):
        self.settled()
        home = self.session.monitor_of(self.window)
        other = next(m for m in self.session.monitor_list if m is not home)
        target = (other.x + other.width // 8, other.y + other.height // 8)
        self.session.move_window(self.window, *target)
        self.wait_for_place(client=target, frame=target)
        self.session.round_trip(self.window)
        self.check_message()

    def check_fits(self):
        self.settled()
        self.assert_centred_in_free_area(self.window, "the window")
        self.session.round_trip(self.window)
        self.assert_within_free_area(self.window, "the window")
        width, height = self.session.client_geometry(self.window)[2:]
        self.assertLessEqual(abs(height - width * CLIENT[1] / CLIENT[0]), 1,
                             f"the client area {width}x{height} is not in the design's "
                             f"proportions {CLIENT[0]}:{CLIENT[1]}")
        # Drawn at the largest scale that fits: a pixel more of the design's
        # would not.
        frame = self.session.frame_geometry(self.window)
        free = self.session.free_area()
        self.assertTrue(free[2] - frame[2] <= 2 or free[3] - frame[3] <= 2,
                        f"the window, {frame[2]}x{frame[3]} with its frame, could be larger "
                        f"in the free area {free[2]}x{free[3]}")

    def check_message_fits(self):
        message = self.open_message()
        self.assert_centred_in_free_area(message, "the message")
        self.session.round_trip(message)
        self.assert_within_free_area(message, "the message")
        self.close_message()

    def check_message_wraps(self):
        # On a small screen the message's lines wrapped at half the screen's
        # width would make it higher than the free area: where they wrap,
        # they take the free area's whole width, and only where that is
        # still too high is the type made smaller. What is looked at is what
        # X shows, against the message in the desktop's type on a large
        # screen: the box against the free area, the box's height (wrapped
        # lines make it higher), and the height of its last line, which
        # stands alone below an empty one (a smaller type makes it lower).
        desktop_lines, _, desktop_line, desktop_box = message_at_desktop_type(self.dpi)
        self.assertEqual(desktop_lines, MESSAGE_LINES,
                         "the message on a large screen does not show its lines unwrapped")
        message = self.open_message()
        bands = text_bands(settled_picture(self.session, message))
        self.assertGreater(len(bands), 1, "the message shows no lines of text")
        line = len(bands[-1])
        box = self.session.client_geometry(message)[3]
        width, height = self.session.frame_geometry(message)[2:]
        left, top, right, bottom = self.free_edges(message)
        shown = (f"its last line is {line} pixels high, {desktop_line} in the desktop's type; "
                 f"its box is {width}x{height} in the free area {right - left}x{bottom - top}, "
                 f"{box} high inside where the desktop's type on a large screen makes it "
                 f"{desktop_box}")
        self.assertLessEqual(line, desktop_line,
                             f"the message's type is larger than the desktop's: {shown}")
        if box > desktop_box or line < desktop_line:
            # One logical pixel narrower than the free area at most.
            self.assertGreater(width, right - left - max(1, self.dpi // 96),
                               "the message's lines wrap or its type was made smaller, and its "
                               f"box does not take the free area's width: {shown}")
        self.close_message()

    def check_panel(self):
        # The row's premise: the desktop's task bar lies along the bottom of
        # the screen, as icewm's does by default, and the free area is the
        # rest of the screen above it.
        self.settled()
        free = self.session.free_area()
        self.assertTrue(free[:3] == (0, 0, self.session.width) and free[3] < self.session.height,
                        f"the free area {free} is not the {self.session.width}x"
                        f"{self.session.height} screen above a task bar along its bottom")

    def check_functions(self):
        self.settled()
        motif = self.session.cardinals(self.window, "_MOTIF_WM_HINTS")
        self.assertTrue(motif and motif[0] & MOTIF_FUNCTIONS
                        and motif[1] == MOTIF_MOVE_MINIMISE_CLOSE,
                        f"the window's Motif functions are not move, minimise and close "
                        f"(flags and functions {[hex(n) for n in motif[:2]]}, want functions "
                        f"{MOTIF_MOVE_MINIMISE_CLOSE:#x})")
        hints = self.session.size_hints(self.window)
        self.assertEqual(hints.get("minimum size"), hints.get("maximum size"),
                         "the window's size hints leave it resizable")
        allowed = self.session.atoms(self.window, "_NET_WM_ALLOWED_ACTIONS")
        self.assertEqual((ALLOWED - allowed, NOT_ALLOWED & allowed), (set(), set()),
                         f"{self.window_manager} allows the actions "
                         f"{sorted(a.removeprefix('_NET_WM_ACTION_') for a in allowed)}: "
                         "(missing, not to be allowed)")
        frame = self.session.top_level(self.window)
        shown = {name: bool(self.session.mapped_descendants(frame, name))
                 for name in TITLE_BAR_BUTTONS}
        self.assertEqual(shown, TITLE_BAR_BUTTONS, "the title bar's buttons, shown or not")

    def task_buttons(self):
        """icewm's task buttons. icewm makes a window's button as it frames
        the window and shows it a moment later, in its own time: the buttons
        made are counted, shown or not yet."""
        self.session.window_manager_round_trip()
        panes = self.session.mapped_descendants(self.session.root(), TASK_PANE)
        self.assertEqual(len(panes), 1, f"{self.window_manager} shows no task bar")
        return self.session.children(panes[0][0])

    def check_taskbar(self):
        self.settled()
        alone = self.task_buttons()
        self.assertEqual(len(alone), 1, "the window has no task-bar button of its own")
        message = self.open_message()
        state = self.session.atoms(message, "_NET_WM_STATE")
        missing = {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"} - state
        self.assertFalse(missing, f"the message lacks {sorted(missing)}: its state is "
                                  f"{sorted(state)}")
        self.assertEqual(len(self.task_buttons()), len(alone),
                         "the message has a task-bar button of its own")
        self.close_message()

    def centred_after_each(self, steps, scale):
        """Takes the tests' own window manager's steps, each (what, step,
        sides), with the sides at the density's scale, and checks that the
        window stands centred anew after each."""
        for what, step, sides in steps:
            step(tuple(side * scale for side in sides))
            wait_for(lambda: self.session.framed(self.window), "the frame")
            self.session.round_trip(self.window)
            self.assert_centred(self.window, f"the window {what}", self.session.home_monitor())

    def check_reframed(self):
        manager = self.session.window_manager
        scale = max(1, self.dpi // 96)
        # A thin border first, as a frame stands before its decorations are
        # drawn; then a title bar, announced; then a thicker one.
        steps = [("once framed", manager.frame, (1, 1, 1, 1)),
                 ("once its frame was announced", manager.announce, (4, 4, 24, 4)),
                 ("once its frame changed", manager.announce, (6, 6, 36, 6))]
        self.centred_after_each(steps, scale)

    def check_misannounced(self):
        manager = self.session.window_manager
        scale = max(1, self.dpi // 96)
        manager.frame((scale,) * 4)
        wait_for(lambda: self.session.framed(self.window), "the frame")
        manager.announce_unlike_frame(tuple(side * scale for side in (4, 4, 24, 4)))
        self.session.round_trip(self.window)
        self.assertNotEqual(self.session.drawn_frame_geometry(self.window),
                            self.session.frame_geometry(self.window),
                            "the window manager drew the frame it announced")
        self.assert_centred_by_drawn_frame("the window")

    def check_redecorated(self):
        # The frame changes alone, as when the window manager swaps its
        # theme: only its extents and the frame window tell of it.
        manager = self.session.window_manager
        scale = max(1, self.dpi // 96)
        steps = [("once framed", manager.frame, (4, 4, 24, 4)),
                 ("once its frame was announced", manager.announce, (4, 4, 24, 4)),
                 ("once its frame grew alone", manager.redecorate, (4, 40, 24, 60)),
                 ("once its frame shrank alone", manager.redecorate, (4, 2, 24, 2))]
        self.centred_after_each(steps, scale)

    def frame_scale(self):
        """The tests' own window manager draws its frames larger at higher
        densities."""
        return max(1, self.dpi // 96)

    def assert_centred_by_drawn_frame(self, what):
        """The window stands centred by its top-level window, whatever the
        window manager announces: an opaque frame window shows all of
        itself."""
        monitor = self.session.home_monitor()

        def offset():
            x, y, width, height = self.session.drawn_frame_geometry(self.window)
            return (x + width / 2 - (monitor.x + monitor.width / 2),
                    y + height / 2 - (monitor.y + monitor.height / 2))

        centred = lambda: all(abs(value) <= 1 for value in offset())
        try:
            wait_for(centred, f"{what} to be centred by its frame")
        except TimeoutError:
            self.fail(f"{what} is not centred by the frame drawn around it: it stands "
                      f"{offset()} from the middle by that frame, "
                      f"{self.session.centring_offset(self.window, monitor)} by the frame "
                      "announced")
        self.session.round_trip(self.window)
        self.assertTrue(centred(), f"{what} left the middle again: it stands {offset()} "
                                   "from it by the frame drawn around it")

    def check_translucent(self):
        manager = self.session.window_manager
        scale = self.frame_scale()
        clear = tuple(side * scale for side in (26, 26, 23, 30))
        steps = [("in a frame with borders left clear",
                  lambda sides: manager.frame_translucent(sides, clear), (0, 0, 37, 0)),
                 ("once only the frame announced changed", manager.reannounce, (0, 0, 48, 0))]
        self.centred_after_each(steps, scale)
        holder = self.session.outer_geometry(self.session.top_level(self.window))
        self.assertNotEqual(holder, self.session.frame_geometry(self.window),
                            "the frame window holds no more than the frame announced")

    def framed_and_centred(self, sides):
        manager = self.session.window_manager
        scaled = tuple(side * self.frame_scale() for side in sides)
        manager.frame(scaled)
        wait_for(lambda: self.session.framed(self.window), "the frame")
        manager.announce(scaled)
        self.session.round_trip(self.window)
        self.assert_centred(self.window, "the window once framed", self.session.home_monitor())

    def check_reshaped(self):
        self.framed_and_centred((4, 4, 24, 4))
        manager = self.session.window_manager
        scale = self.frame_scale()
        for what, sides in (("once its frame window grew alone", (4, 40, 24, 60)),
                            ("once its frame window shrank alone", (4, 4, 24, 4))):
            manager.reshape(tuple(side * scale for side in sides))
            self.session.round_trip(self.window)
            self.assert_centred_by_drawn_frame(f"the window {what}")

    def check_answered_late(self):
        self.framed_and_centred((4, 4, 24, 4))
        manager = self.session.window_manager
        scale = self.frame_scale()
        manager.hold_moves()
        manager.announce(tuple(side * scale for side in (6, 6, 36, 6)))
        wait_for(manager.held, "the program to move its window in its new frame")
        manager.reframe_then_answer(tuple(side * scale for side in (8, 8, 48, 8)))
        self.session.round_trip(self.window)
        self.assert_centred(self.window, "the window whose move was answered after a new frame",
                            self.session.home_monitor())

    def check_elsewhere(self):
        self.framed_and_centred((4, 4, 24, 4))
        self.session.window_manager.reframe_elsewhere()
        self.session.round_trip(self.window)
        self.assert_centred(self.window, "the window in a new frame window elsewhere",
                            self.session.home_monitor())

    def check_heading(self):
        self.session.wait_for_focus(self.window)
        self.session.round_trip(self.window)
        active = self.heading()
        self.assertIn(NAVY, {pixel for row in active for pixel in row},
                      "the heading has no navy text")
        self.open_message()
        self.session.round_trip(self.window)
        inactive = self.heading()
        changed = [(before, after) for row_before, row_after in zip(active, inactive)
                   for before, after in zip(row_before, row_after) if before != after]
        self.assertFalse(changed, f"{len(changed)} pixels of the heading changed while the "
                                  f"message has the focus, such as {changed[:3]}")
        self.close_message()

    def check_move(self):
        self.settled()
        target = (FULL_HD[0] // 8, FULL_HD[1] // 8)
        self.session.move_window(self.window, *target)
        self.assert_stays(self.wait_for_place(client=target, frame=target))

    def check_drag(self):
        self.settled()
        x, y = self.place()
        frame_x, frame_y, frame_width, _ = self.session.frame_geometry(self.window)
        grip = (frame_x + frame_width // 2, (frame_y + y) // 2)
        by = (-FULL_HD[0] // 4, -FULL_HD[1] // 10)
        self.session.drag(grip, (grip[0] + by[0], grip[1] + by[1]))
        # The window follows the pointer from where the window manager starts
        # the move: the press, or the first motion, 10 pixels on.
        late = 10 if self.session.manager.drags_from_first_motion else 0
        self.assert_stays(self.wait_for_place(client=(x + by[0] + late, y + by[1] + late)))

    def check_captions(self):
        self.session.round_trip(self.window)
        picture = self.session.picture(self.window)
        for caption, place in CAPTIONS.items():
            with self.subTest(caption=caption):
                x, y, width, height = self.at_screen(place)
                ink = coverage(picture, x, y, width + self.at_screen((BEYOND_CAPTION,))[0],
                               height)
                self.assertTrue(final_colon(ink),
                                f"{caption!r} is cut; its label ends at column {width}:\n"
                                + drawing(ink))


# The screen's density changed while the window is shown, as the desktop's
# settings manager changes it when the user sets another text size: the
# density the window starts at, the densities it is changed to in turn, and
# what stands on the screen meanwhile:
#   window   the window, where the program centred it
#   moved    the window, where the user moved it
#   message  the window with the information message open
DENSITY_CHANGES = [
    (96, [192, 96], "window"),
    (96, [144], "window"),
    (96, [288, 96], "window"),
    (120, [96, 120], "window"),
    (96, [192, 96] * 10, "window"),
    (96, [192, 96, 288, 96], "moved"),
    (96, [192, 96, 144], "message"),
]
# Where the user puts the middle of the window's frame: away from the middle
# of the screen, with room for the window at every density of the table.
MOVED_MIDDLE = (700, 560)


class DensityChange(Desktop):
    """After each change, the window (and the message, where it is open) is
    as large as at the new density from the start, drawn as it is drawn
    there, inside the free area, and the middle of its frame is where it
    was."""
    start_dpi = 96
    changes = []
    showing = "window"

    def setUp(self):
        self.session = XSession(dpi=self.start_dpi, width=FULL_HD[0], height=FULL_HD[1],
                                settings_manager=True)
        self.addCleanup(self.session.close)
        # The pointer stays off the window: nothing in it is drawn hovered.
        self.session.point_at(0, 0)
        self.references = {dpi: self.reference(dpi)
                           for dpi in {self.start_dpi, *self.changes}}
        self.session.set_density(self.start_dpi)
        self.process, self.window = self.session.start(PROGRAM)
        self.session.wait_until_centred(self.window)
        self.settled()
        self.session.wait_for_focus(self.window)
        self.session.picture(self.window)

    def reference(self, dpi):
        """The window, and the message where the row has it open, as the
        program draws them when it starts at the density: a picture of each."""
        self.session.set_density(dpi)
        process, window = self.session.start(PROGRAM)
        self.settled_window(window)
        # The window's picture is kept from here on, also where the message
        # covers it.
        pictures = {"window": settled_picture(self.session, window)}
        message = None
        if self.showing == "message":
            self.window, self.process = window, process
            message = self.open_message()
            self.session.round_trip(window)
            pictures = {"window": self.session.picture(window),
                        "message": self.session.picture(message)}
        process.kill()
        process.wait()
        self.session.wait_until_gone("Informationen")
        self.session.wait_until_gone(TITLE)
        for gone in (window, message):
            self.session.forget(gone)
        return pictures

    def settled_window(self, window):
        """Waits until the window is framed and has the keyboard, as a new
        window has once the window manager has got to it (later on a busy
        machine): its focused button wears the focus mark only then."""
        wait_for(lambda: self.session.framed(window), "the frame")
        self.session.wait_for_focus(window)
        self.session.round_trip(window)

    def assert_drawn_as_at(self, window, what, reference, dpi):
        """The window is as large as, and drawn as, where the program starts
        at the density."""
        size = lambda: tuple(self.session.client_geometry(window)[2:])
        try:
            wait_for(lambda: size() == (reference.width, reference.height),
                     f"{what} to take its size at {dpi} dpi")
        except TimeoutError:
            self.fail(f"{what} is {size()} at {dpi} dpi, where it starts at "
                      f"{(reference.width, reference.height)}")
        # The program draws in turns of its own, later on a busy machine.
        last = [None]

        def drawn_as_reference():
            last[0] = picture = self.session.picture(window)
            return all(picture.data[colour::4] == reference.data[colour::4]
                       for colour in range(3))

        try:
            wait_for(drawn_as_reference, f"{what} to be drawn as at {dpi} dpi")
        except TimeoutError:
            picture = last[0]
            differing = [(x, y) for y in range(picture.height) for x in range(picture.width)
                         if picture.rgb(x, y) != reference.rgb(x, y)]
            xs, ys = zip(*differing)
            self.fail(f"{what} at {dpi} dpi is drawn otherwise than where the program starts "
                      f"at {dpi} dpi: {len(differing)} pixels differ, from {min(xs)},{min(ys)} "
                      f"to {max(xs)},{max(ys)}")

    def assert_middle(self, window, what, middle, dpi):
        """The window's frame has its middle where it had it before the
        change. The window manager may take a new size before the move that
        goes with it, the more so on a busy machine: the window is judged once
        it has come to rest."""
        now = lambda: self.session.frame_middle(window)
        try:
            wait_for(lambda: all(abs(a - b) <= 1 for a, b in zip(now(), middle)),
                     f"{what} to keep its middle at {dpi} dpi")
        except TimeoutError:
            self.fail(f"{what} at {dpi} dpi has the middle of its frame at {now()}, "
                      f"before at {middle}")

    def check_density_changes(self):
        if self.showing == "moved":
            x, y, width, height = self.session.frame_geometry(self.window)
            target = (MOVED_MIDDLE[0] - width // 2, MOVED_MIDDLE[1] - height // 2)
            self.session.move_window(self.window, *target)
            self.wait_for_place(client=target, frame=target)
            self.session.round_trip(self.window)
        shown = [(self.window, "the window", "window")]
        if self.showing == "message":
            message = self.open_message()
            self.session.wait_until_centred(message)
            shown.append((message, "the message", "message"))
        middles = {window: self.session.frame_middle(window) for window, _, _ in shown}
        for step, dpi in enumerate(self.changes, 1):
            self.session.set_density(dpi)
            for window, what, picture in shown:
                what = f"{what}, change {step}"
                self.assert_drawn_as_at(window, what, self.references[dpi][picture], dpi)
                if window == self.window:
                    self.assert_design_size(dpi)
                self.assert_within_free_area(window, what)
                self.assert_middle(window, what, middles[window], dpi)


def density_case(start_dpi, changes, showing):
    name = f"DensityOpenbox{start_dpi}{showing.capitalize()}" + "".join(
        f"To{dpi}" for dpi in changes[:4]) + (f"Times{len(changes)}" if len(changes) > 4 else "")
    return name, type(name, (DensityChange,), {
        "start_dpi": start_dpi, "changes": changes, "showing": showing,
        "test_density_changes": DensityChange.check_density_changes})


for row in DENSITY_CHANGES:
    name, case = density_case(*row)
    globals()[name] = case
del row, name, case


def desktop_case(window_manager, dpi, checks, setup=None):
    late = window_manager is not None and window_manager.startswith("late ")
    manager = window_manager.removeprefix("late ") if late else window_manager
    name = ("".join(word.capitalize() for word in setup.split()) if setup else "") \
        + ("Late" if late else "") \
        + ("".join(word.capitalize() for word in manager.split("_")) if manager else "NoManager") \
        + str(dpi)
    attributes = {"window_manager": manager, "late": late, "dpi": dpi, "setup": SETUPS[setup]}
    for check in checks.split():
        attributes["test_" + check] = getattr(Desktop, "check_" + check)
    return name, type(name, (Desktop,), attributes)


for row in DESKTOPS:
    name, case = desktop_case(*row)
    globals()[name] = case
del row, name, case


if __name__ == "__main__":
    unittest.main()
