"""Walking the program's accessibility tree with Debian's pyatspi. Nothing
here loads the bindings: they find the buses through the environment when
they are first loaded, which each test does once its session is up. Run as a
program, in the environment of a session, it tells what a process shows on
AT-SPI there (layout()), so that each test case can have a session, and buses,
of its own."""


def children(node):
    """The node's children as they are now. A child that goes while it is
    being read comes back as None and is left out."""
    node.clear_cache()
    return [child for child in node if child is not None]


def descendants(node):
    for child in children(node):
        yield child
        yield from descendants(child)


def role(node):
    """The node's role, or None once it has gone."""
    from gi.repository import GLib
    try:
        return node.getRole()
    except GLib.Error:
        return None


def extents(node):
    """Where the node stands on the screen, as AT-SPI tells it: x, y, width,
    height in the screen's coordinates."""
    import pyatspi
    box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return [box.x, box.y, box.width, box.height]


def at_point(node, x, y):
    """The innermost accessible at a point of the screen, going down from the
    node as a screen reader's mouse review does."""
    import pyatspi
    while True:
        child = node.queryComponent().getAccessibleAtPoint(x, y, pyatspi.DESKTOP_COORDS)
        if child is None or child == node:
            return node
        node = child


def layout(pid, points):
    """What a process shows on AT-SPI, for the tests that compare it with the
    screen: every node of its windows with its role, name and extents, and
    the innermost node at each point, as (role, name)."""
    import pyatspi
    application = next((child for child in children(pyatspi.Registry.getDesktop(0))
                        if child.get_process_id() == pid), None)
    if application is None:
        return None
    windows = children(application)
    nodes = [{"role": node.getRoleName(), "name": node.name, "extents": extents(node),
              "parent": node.parent.name if node.parent else None}
             for window in windows for node in [window, *descendants(window)]]
    found = []
    for x, y in points:
        # A dialog, made after its window, stands above it.
        window = next((window for window in reversed(windows)
                       if _contains(extents(window), x, y)), None)
        node = at_point(window, x, y) if window is not None else None
        found.append(None if node is None else [node.getRoleName(), node.name])
    return {"nodes": nodes, "at": found}


def _contains(box, x, y):
    return box[0] <= x < box[0] + box[2] and box[1] <= y < box[1] + box[3]


if __name__ == "__main__":
    # python3 atspi.py PID [X,Y ...]: the layout as JSON, read in the
    # environment (session bus, display) of the session it is run in.
    import json
    import sys

    print(json.dumps(layout(int(sys.argv[1]),
                            [tuple(map(int, point.split(","))) for point in sys.argv[2:]])))
