"""A GTK 3 window for the tests to hold the program against: one button that
fills the window, so that where the button stands on the screen is where the
window's client area stands. GTK takes its scale from the session as every
GTK program does (XSETTINGS), and tells assistive technology where the
button is as GTK does. Run as a program in a session's environment; it runs
until it is ended."""

import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import Gtk  # noqa: E402

TITLE = "GTK window"
BUTTON = "GTK button"

if __name__ == "__main__":
    window = Gtk.Window(title=TITLE)
    window.set_resizable(False)
    button = Gtk.Button(label=BUTTON)
    button.set_size_request(240, 120)
    window.add(button)
    window.connect("destroy", Gtk.main_quit)
    window.show_all()
    sys.exit(Gtk.main())
