"""What the tests ask an X server, through python3-xlib: the windows by title
and process, their places and sizes on the screen, the tree of windows, their
properties and the keyboard focus. Each answer is one or a few round trips on
a connection that stays open, where a tool run for it would cost a process.

XQueries is a mixin: the class that takes it gives _xlib(), the connection.
XDisplay is one on a display of its own.

A window may go while it is looked at; what is asked of a window that has
gone comes back as nothing (None, an empty list), never as an error, except
from the geometry, which a test asks only of a window it holds.
"""

from Xlib import X, Xatom, Xutil, display, error


class XQueries:
    def _window(self, window):
        return self._xlib().create_resource_object("window", int(window))

    def _atom(self, name):
        atoms = self.__dict__.setdefault("_atoms", {})
        if name not in atoms:
            atoms[name] = self._xlib().intern_atom(name)
        return atoms[name]

    def _atom_name(self, atom):
        names = self.__dict__.setdefault("_atom_names", {})
        if atom not in names:
            names[atom] = self._xlib().get_atom_name(atom)
        return names[atom]

    # -- the tree ----------------------------------------------------------

    def root(self):
        if getattr(self, "_root", None) is None:
            self._root = str(self._xlib().screen().root.id)
        return self._root

    def parent(self, window):
        """The window that holds the window, or None for the root window."""
        parent = self._window(window).query_tree().parent
        return None if not parent else str(parent.id)

    def children(self, window):
        """The windows inside the window, mapped or not."""
        return [str(child.id) for child in self._window(window).query_tree().children]

    def top_level(self, window):
        """The child of the root window that holds the window: the window
        manager's frame, or the window itself where no one framed it."""
        while (parent := self.parent(window)) not in (self.root(), None):
            window = parent
        return window

    def _viewable(self, start=None):
        """The viewable windows inside the window (the root window unless
        told), depth first, in stacking order from the bottom, as xdotool
        searches them."""
        pending = [self._window(start or self.root())]
        while pending:
            try:
                children = pending.pop(0).query_tree().children
            except error.XError:
                continue
            for child in children:
                try:
                    viewable = child.get_attributes().map_state == X.IsViewable
                except error.XError:
                    continue
                if viewable:
                    yield child
                    pending.append(child)

    def name(self, window):
        """The window's title (WM_NAME), or None."""
        target = self._window(window) if not hasattr(window, "id") else window
        try:
            value = target.get_full_property(Xatom.WM_NAME, X.AnyPropertyType)
        except error.XError:
            return None
        if value is None:
            return None
        data = value.value
        return data.decode("utf-8", "replace") if isinstance(data, bytes) else str(data)

    def pid(self, window):
        values = self.cardinals(window, "_NET_WM_PID")
        return values[0] if values else None

    def windows(self, title, pid=None):
        """The viewable windows of the title (of the process, where given)."""
        found = []
        for window in self._viewable():
            if self.name(window) == title and (pid is None or self.pid(window.id) == pid):
                found.append(str(window.id))
        return found

    def mapped_descendants(self, window, name=None):
        """The mapped windows inside the window, depth first, as (id, name):
        a window manager's own windows, such as its buttons, where it names
        them. With a name, only those of that name."""
        found = []
        for child in self._viewable(window):
            try:
                child_name = child.get_wm_name()
            except error.XError:
                continue
            if name is None or child_name == name:
                found.append((str(child.id), child_name))
        return found

    def describe_windows(self):
        """Every viewable window with a title: its id, title, process and
        place, for a failure's message."""
        described = []
        for window in self._viewable():
            title = self.name(window)
            if title:
                try:
                    place = self.client_geometry(window.id)
                except error.XError:
                    place = "gone"
                described.append(f"{window.id:#x} {title!r} pid {self.pid(window.id)} {place}")
        return described

    # -- places ------------------------------------------------------------

    def _corner_and_size(self, window):
        """Where the window's border starts on the screen, its inside's
        size and its border's width."""
        target = self._window(window)
        geometry = target.get_geometry()
        border = geometry.border_width
        corner = self._xlib().screen().root.translate_coords(target, -border, -border)
        return corner.x, corner.y, geometry.width, geometry.height, border

    def client_geometry(self, window):
        """The window's client area on the screen: x, y, width, height (the
        corner is its border's, where it has one)."""
        return self._corner_and_size(window)[:4]

    def outer_geometry(self, window):
        """The window on the screen with its border: x, y, width, height."""
        x, y, width, height, border = self._corner_and_size(window)
        return x, y, width + 2 * border, height + 2 * border

    # -- properties --------------------------------------------------------

    def _property(self, window, name):
        try:
            return self._window(window).get_full_property(self._atom(name), X.AnyPropertyType)
        except error.XError:
            return None

    def cardinals(self, window, name):
        """The numbers of a property of the window, such as _MOTIF_WM_HINTS;
        none where it is not set."""
        found = self._property(window, name)
        return [int(value) for value in found.value] if found is not None and found.format == 32 \
            else []

    def atoms(self, window, name):
        """The names in an atom list property of the window, such as
        _NET_WM_STATE or _NET_WM_ALLOWED_ACTIONS."""
        found = self._property(window, name)
        if found is None or found.property_type != Xatom.ATOM:
            return set()
        return {self._atom_name(atom) for atom in found.value}

    def strings(self, window, name):
        """The strings of a text property, such as WM_CLASS."""
        found = self._property(window, name)
        if found is None or not isinstance(found.value, (bytes, str)):
            return []
        value = found.value.decode("utf-8") if isinstance(found.value, bytes) else found.value
        return value.rstrip("\0").split("\0")

    def frame_extents(self, window):
        """left, right, top, bottom of the window manager's frame, or None."""
        extents = self.cardinals(window, "_NET_FRAME_EXTENTS")
        return tuple(extents) if len(extents) == 4 else None

    def size_hints(self, window):
        """The window's WM_NORMAL_HINTS: {"minimum size": (width, height),
        "maximum size": ..., "base size": ...}, those it sets."""
        try:
            hints = self._window(window).get_wm_normal_hints()
        except error.XError:
            return {}
        if hints is None:
            return {}
        found = {}
        for flag, key, width, height in (
                (Xutil.PMinSize, "minimum size", hints.min_width, hints.min_height),
                (Xutil.PMaxSize, "maximum size", hints.max_width, hints.max_height),
                (Xutil.PBaseSize, "base size", hints.base_width, hints.base_height)):
            if hints.flags & flag:
                found[key] = (width, height)
        return found

    def transient_for(self, window):
        """The window that the window is a dialog of (WM_TRANSIENT_FOR), or None."""
        found = self.cardinals(window, "WM_TRANSIENT_FOR")
        return str(found[0]) if found and found[0] else None

    def redirected_root(self):
        """Whether a window manager holds the redirection of the root
        window's children. The server tells which events anyone selects on
        the root window; no client but the window manager selects that one."""
        attributes = self._window(self.root()).get_attributes()
        return bool(attributes.all_event_masks & X.SubstructureRedirectMask)

    # -- the focus ---------------------------------------------------------

    def focused(self):
        """The window that has the keyboard focus, as a user names it: the
        focused window, or the first window holding it that has a WM_CLASS
        (a program's top level); "" where none has it."""
        focus = self._xlib().get_input_focus().focus
        if not hasattr(focus, "id"):
            return ""
        window = str(focus.id)
        while window not in (None, self.root()):
            if self._property(window, "WM_CLASS") is not None:
                return window
            window = self.parent(window)
        return str(focus.id)

    def active(self):
        """The window manager's active window (_NET_ACTIVE_WINDOW), or ""."""
        found = self.cardinals(self.root(), "_NET_ACTIVE_WINDOW")
        return str(found[0]) if found and found[0] else ""


class XDisplay(XQueries):
    """X queries on a display of their own, such as the Xwayland of a
    Wayland desktop."""

    def __init__(self, name):
        self._connection = display.Display(name)

    def _xlib(self):
        return self._connection

    def close(self):
        self._connection.close()

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.close()
