"""A window manager of the tests' own, driven step by step: it frames the
windows on the screen when the test says, and announces or changes the
frame's extents (_NET_FRAME_EXTENTS) when the test says, so that the two
steps of a late window manager (a reparent into a frame, then the frame's
news) happen in every run, in that order, with the program's answers in
between; and it changes a frame alone, without a word to the window, when
the test says. A frame may be drawn with an alpha channel and borders left
clear around what it announces, as compositing window managers draw theirs;
and the window manager may hold the program's moves back until it has drawn
a new frame.

It holds the redirection of the root window's children, as any window
manager does, and answers every request as the ICCCM asks: a window it has
not framed is mapped and configured as it asks; a framed one is moved by the
gravity of its WM_NORMAL_HINTS (StaticGravity: the request places the client
area; NorthWestGravity, the default: it places the frame's top-left corner),
its frame following, and told where it stands by a synthetic ConfigureNotify.

It runs in a thread of the test with a connection of its own; the test's
steps run in that thread too, one after the other with the requests.
"""

import os
import queue
import select
import threading

from Xlib import X, Xatom, Xutil, display, error
from Xlib.protocol import event as xevent


class ScriptedWindowManager:
    def __init__(self, display_name):
        self._x = display.Display(display_name)
        self._root = self._x.screen().root
        # client id: [frame, (left, right, top, bottom) announced or drawn,
        # (left, right, top, bottom) left clear around them]
        self._frames = {}
        self._holding = False
        self._held = []
        self._steps = queue.Queue()
        self._wake_read, self._wake_write = os.pipe()
        self._stopping = False
        taken = []
        self._root.change_attributes(
            event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask,
            onerror=lambda *failure: taken.append(failure))
        self._x.sync()
        if taken:
            self._x.close()
            raise RuntimeError("another window manager holds the screen")
        atom = self._x.intern_atom
        self._extents_atom = atom("_NET_FRAME_EXTENTS")
        check = self._root.create_window(-10, -10, 1, 1, 0, X.CopyFromParent,
                                         override_redirect=True)
        for window in (self._root, check):
            window.change_property(atom("_NET_SUPPORTING_WM_CHECK"), Xatom.WINDOW, 32,
                                   [check.id])
        check.change_property(atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8, b"scripted")
        self._root.change_property(atom("_NET_SUPPORTED"), Xatom.ATOM, 32,
                                   [self._extents_atom])
        self._x.sync()
        self._thread = threading.Thread(target=self._serve, daemon=True)
        self._thread.start()

    # -- the test's steps ----------------------------------------------------

    def frame(self, sides):
        """Reparents every mapped window on the screen into a frame of the
        sides (left, right, top, bottom) around it, where it stands, without
        announcing the frame."""
        self._run(lambda: [self._frame(child, sides) for child in self._root.query_tree().children
                           if self._manageable(child)])

    def announce(self, sides):
        """Gives every framed window a frame of the sides, its top-left
        corner where it was, and announces them in _NET_FRAME_EXTENTS."""
        self._run(lambda: [self._reframe(client, sides, announce=True)
                           for client in list(self._frames)])

    def announce_unlike_frame(self, sides):
        """Gives every framed window a frame of the sides with a title bar half
        as high again, its top-left corner where it was, and announces the
        sides as given: the frame that a window manager drawing at a larger
        scale puts around a window while it announces its unscaled sizes."""
        left, right, top, bottom = sides
        drawn = (left, right, top * 3 // 2, bottom)

        def step():
            for client in list(self._frames):
                self._reframe(client, drawn, announce=False)
                window = self._x.create_resource_object("window", client)
                window.change_property(self._extents_atom, Xatom.CARDINAL, 32, list(sides))

        self._run(step)

    def redecorate(self, sides):
        """Gives every framed window's frame new right and bottom sides, as
        a window manager that swaps its theme's borders does: the frame
        window grows or shrinks with them and _NET_FRAME_EXTENTS tells of
        them, and that is all. The client area stays where it stands inside
        the frame and on the screen, so the window is neither moved nor
        resized and hears of no configure, real or synthetic."""
        self._run(lambda: [self._redecorate(client, sides) for client in list(self._frames)])

    @property
    def invisible_borders(self):
        """Whether a frame window of its holds borders left clear around the
        frame it draws, which nobody sees."""
        return any(any(clear) for _, _, clear in list(self._frames.values()))

    def frame_translucent(self, sides, clear):
        """Reparents every mapped window on the screen into a frame window
        with an alpha channel that holds a frame of the sides and, around it,
        borders left clear (left, right, top, bottom) that show nothing, and
        announces the sides."""
        def step():
            for child in self._root.query_tree().children:
                if self._manageable(child):
                    self._frame(child, sides, clear)
                    child.change_property(self._extents_atom, Xatom.CARDINAL, 32, list(sides))
        self._run(step)

    def reannounce(self, sides):
        """Announces frames of new sides in frame windows with an alpha
        channel that stay as they are: what was left clear around the frame
        makes up the difference, the window stays where it stands, and only
        _NET_FRAME_EXTENTS tells of it."""
        def step():
            for client, entry in self._frames.items():
                frame, old, clear = entry
                whole = [a + b for a, b in zip(old, clear)]
                entry[1], entry[2] = tuple(sides), tuple(w - n for w, n in zip(whole, sides))
                if min(entry[2]) < 0:
                    raise ValueError("the frame announced is larger than its frame window")
                window = self._x.create_resource_object("window", client)
                window.change_property(self._extents_atom, Xatom.CARDINAL, 32, list(sides))
        self._run(step)

    def reshape(self, sides):
        """Gives every framed window's frame window new right and bottom
        sides and says nothing of it: no announcement, no configure of the
        window, which stays where it stands."""
        self._run(lambda: [self._redecorate(client, sides, announce=False)
                           for client in list(self._frames)])

    def reframe_elsewhere(self):
        """Moves every framed window into a new frame window of the same
        sides at the screen's top-left corner, as a window manager that
        starts anew frames the windows it finds, and destroys the old frame."""
        def step():
            for client in list(self._frames):
                window = self._x.create_resource_object("window", client)
                old, sides, clear = self._frames[client]
                self._frame(window, sides, clear, at=(0, 0))
                if self._announced(window):
                    window.change_property(self._extents_atom, Xatom.CARDINAL, 32, list(sides))
                old.destroy()
        self._run(step)

    def hold_moves(self):
        """From now on the program's moves of its framed windows wait until
        the next reframe_then_answer()."""
        def step():
            self._holding = True
        self._run(step)

    def held(self):
        """How many of the program's requests wait."""
        return len(self._held)

    def reframe_then_answer(self, sides):
        """Gives every framed window a frame of the sides, announced, and only
        then answers the requests that waited: a window manager that draws a
        new frame before it takes a move asked for in the old one."""
        def step():
            self._holding = False
            for client in list(self._frames):
                self._reframe(client, sides, announce=True)
            held, self._held = self._held, []
            for event in held:
                if event.window.id in self._frames:
                    self._configure_framed(event)
        self._run(step)

    def poll(self):
        """Like a process's: None while it runs."""
        return None if self._thread.is_alive() else 0

    def close(self):
        self._stopping = True
        os.write(self._wake_write, b"!")
        self._thread.join(timeout=5)
        os.close(self._wake_read)
        os.close(self._wake_write)

    def _run(self, step):
        """Runs the step in the window manager's thread and waits for it."""
        done = queue.Queue()
        self._steps.put((step, done))
        os.write(self._wake_write, b"!")
        failure = done.get(timeout=20)
        if failure:
            raise failure

    # -- the window manager ------------------------------------------------

    def _serve(self):
        try:
            while not self._stopping:
                while self._x.pending_events():
                    self._handle(self._x.next_event())
                while not self._steps.empty():
                    step, done = self._steps.get()
                    try:
                        step()
                        self._x.sync()
                        done.put(None)
                    except Exception as failure:
                        done.put(failure)
                # Sending, and a step's round trip, may also read: what came
                # meanwhile waits in the connection's queue, where select()
                # would not see it.
                self._x.flush()
                if self._x.pending_events():
                    continue
                ready, _, _ = select.select([self._x, self._wake_read], [], [])
                if self._wake_read in ready:
                    os.read(self._wake_read, 64)
        finally:
            self._x.close()

    def _manageable(self, window):
        try:
            attributes = window.get_attributes()
        except error.XError:
            return False
        return (not attributes.override_redirect and attributes.map_state == X.IsViewable
                and window.get_wm_name() is not None)

    def _handle(self, event):
        if event.type == X.MapRequest:
            event.window.map()
        elif event.type == X.ConfigureRequest:
            if event.window.id in self._frames and self._holding:
                self._held.append(event)
            elif event.window.id in self._frames:
                self._configure_framed(event)
            else:
                values = {name: getattr(event, name) for name, bit in (
                    ("x", X.CWX), ("y", X.CWY), ("width", X.CWWidth), ("height", X.CWHeight),
                    ("border_width", X.CWBorderWidth)) if event.value_mask & bit}
                event.window.configure(**values)
        elif event.type == X.DestroyNotify:
            entry = self._frames.pop(event.window.id, None)
            if entry:
                entry[0].destroy()

    def _place(self, client):
        """Where the client area stands on the screen."""
        left, _, top, _ = self._whole(client.id)
        geometry = self._frames[client.id][0].get_geometry()
        return geometry.x + left, geometry.y + top

    def _whole(self, client):
        """The frame window's sides around the window: the frame's and the
        borders left clear around it."""
        _, sides, clear = self._frames[client]
        return tuple(a + b for a, b in zip(sides, clear))

    def _announced(self, client):
        return client.get_full_property(self._extents_atom, Xatom.CARDINAL) is not None

    def _frame(self, client, sides, clear=(0, 0, 0, 0), at=None):
        left, right, top, bottom = (a + b for a, b in zip(sides, clear))
        geometry = client.get_geometry()
        place = client.translate_coords(self._root, 0, 0)
        x, y = (-place.x - left, -place.y - top) if at is None else at
        if any(clear):
            depth = next(d for d in self._x.screen().allowed_depths if d.depth == 32)
            visual = next(v for v in depth.visuals if v.visual_class == X.TrueColor).visual_id
            looks = {"depth": 32, "visual": visual, "border_pixel": 0, "background_pixel": 0,
                     "colormap": self._root.create_colormap(visual, X.AllocNone)}
        else:
            looks = {"depth": X.CopyFromParent,
                     "background_pixel": self._x.screen().black_pixel}
        depth = looks.pop("depth")
        frame = self._root.create_window(
            x, y, geometry.width + left + right, geometry.height + top + bottom, 0, depth,
            event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask, **looks)
        client.change_save_set(X.SetModeInsert)
        client.reparent(frame, left, top)
        self._frames[client.id] = [frame, tuple(sides), tuple(clear)]
        frame.map()
        self._tell(client, geometry.width, geometry.height)

    def _reframe(self, client, sides, announce, x=None, y=None, width=None, height=None):
        client = self._x.create_resource_object("window", client) if isinstance(client, int) \
            else client
        frame = self._frames[client.id][0]
        geometry = frame.get_geometry()
        if x is None:
            x, y = geometry.x, geometry.y
        inner = client.get_geometry()
        width = width or inner.width
        height = height or inner.height
        self._frames[client.id][1] = tuple(sides)
        left, right, top, bottom = self._whole(client.id)
        frame.configure(x=x, y=y, width=width + left + right, height=height + top + bottom)
        client.configure(x=left, y=top, width=width, height=height)
        if announce:
            client.change_property(self._extents_atom, Xatom.CARDINAL, 32, list(sides))
        self._tell(client, width, height)

    def _redecorate(self, client, sides, announce=True):
        client = self._x.create_resource_object("window", client)
        frame, (left, _, top, _), _ = self._frames[client.id]
        if (sides[0], sides[2]) != (left, top):
            raise ValueError("a frame changed alone keeps its left and top sides")
        inner = client.get_geometry()
        self._frames[client.id][1] = tuple(sides)
        frame.configure(width=inner.width + sides[0] + sides[1],
                        height=inner.height + sides[2] + sides[3])
        if announce:
            client.change_property(self._extents_atom, Xatom.CARDINAL, 32, list(sides))

    def _configure_framed(self, event):
        client = event.window
        sides = self._frames[client.id][1]
        left, _, top, _ = self._whole(client.id)
        x, y = self._place(client)
        if event.value_mask & (X.CWX | X.CWY):
            hints = client.get_wm_normal_hints()
            static = hints and hints.flags & Xutil.PWinGravity \
                and hints.win_gravity == X.StaticGravity
            if event.value_mask & X.CWX:
                x = event.x if static else event.x + left
            if event.value_mask & X.CWY:
                y = event.y if static else event.y + top
        inner = client.get_geometry()
        width = event.width if event.value_mask & X.CWWidth else inner.width
        height = event.height if event.value_mask & X.CWHeight else inner.height
        self._reframe(client, sides, announce=False, x=x - left, y=y - top, width=width,
                      height=height)

    def _tell(self, client, width, height):
        """The synthetic ConfigureNotify that tells a framed window where it
        stands on the screen."""
        x, y = self._place(client)
        client.send_event(xevent.ConfigureNotify(
            event=client, window=client, above_sibling=X.NONE, x=x, y=y, width=width,
            height=height, border_width=0, override=False), event_mask=X.StructureNotifyMask)
