"""Walking the program's accessibility tree with Debian's pyatspi. Nothing
here loads the bindings: they find the buses through the environment when
they are first loaded, which each test does once its session is up."""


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
