"""What the tests know of each window manager a session can run: how it is
started, when it takes new windows, and how it frames and treats them. One
entry per manager; a manager's quirk is a fact of its entry.

  command        how it is started; {config} is the file its settings() wrote
  settings       the settings it is started with (given the path they are
                 written to), or None for its defaults
  environment    what it needs beside the session's environment
  helpers        programs it needs on the session's bus, started before it
  announces      it announces its frame on the window (_NET_FRAME_EXTENTS)
  ewmh           it takes the EWMH requests, such as _NET_ACTIVE_WINDOW,
                 that xdotool's windowactivate sends, and keeps count of the
                 active window (by default: where it announces its frame)
  ready          the root window's properties it sets once it takes new
                 windows (the redirection of the root window's children is
                 always waited for)
  invisible_borders  its frame window reaches beyond the frame it draws
                 (borders to grab for a resize, drawn transparent); the frame
                 drawn is then the one it announces
  minimises      it takes the ICCCM's iconify request and maps the window
                 again when it is activated
  drags_from_first_motion  a drag of the title bar moves the window from the
                 first motion on, not from the press
  killed         it is ended by SIGKILL: its own end on SIGTERM can hang
"""

import os
from dataclasses import dataclass, field

# Debian's openbox settings, which a session's own start from.
OPENBOX_SETTINGS = "/etc/xdg/openbox/rc.xml"

EWMH_READY = ("_NET_SUPPORTING_WM_CHECK", "_NET_WORKAREA")


def openbox_settings(config):
    # The system's settings, less the animation of minimise and restore: a
    # window that is restored slides back to its place for a moment, and
    # where it stands during that says nothing.
    with open(OPENBOX_SETTINGS, encoding="utf-8") as text:
        return text.read().replace("<animateIconify>yes</animateIconify>",
                                   "<animateIconify>no</animateIconify>")


# twm as the tests run it. Windows without a position of their own go
# somewhere at once instead of waiting for the user to drag out their place;
# the program gives its own. A window being dragged moves with the pointer,
# and twm never grabs the server, which would stop every other client until
# the drag ends. Xvfb may lack the core font "variable" that twm takes by
# default, and twm gives up without it.
TWM_SETTINGS = """RandomPlacement
OpaqueMove
NoGrabServer
BorderWidth 2
TitleFont "fixed"
ResizeFont "fixed"
MenuFont "fixed"
IconFont "fixed"
IconManagerFont "fixed"
"""

# i3 with no bar (it would start i3bar and a status program) and a core
# font that Xvfb has. Alt closes a window with F4, as on other desktops.
I3_SETTINGS = """font fixed
floating_modifier Mod1
bindsym Mod1+F4 kill
"""


def fluxbox_settings(config):
    # Its defaults (which it writes into the home as it starts), with a
    # style overlay that leaves the desktop's background alone: Debian's
    # default style has a picture set there by a helper that, failing under
    # Xvfb, puts up a message window of its own, which takes the focus.
    folder = os.path.join(os.path.dirname(config), ".fluxbox")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "overlay"), "w", encoding="utf-8") as text:
        text.write("background: none\n")
    return ""


@dataclass(frozen=True)
class WindowManager:
    command: tuple
    settings: object = None
    environment: dict = field(default_factory=dict)
    helpers: tuple = ()
    announces: bool = True
    ewmh: bool = None
    ready: tuple = EWMH_READY
    invisible_borders: bool = False
    minimises: bool = True
    drags_from_first_motion: bool = False
    killed: bool = False

    def __post_init__(self):
        if self.ewmh is None:
            object.__setattr__(self, "ewmh", self.announces)


WINDOW_MANAGERS = {
    "openbox": WindowManager(("openbox", "--sm-disable", "--config-file", "{config}"),
                             settings=openbox_settings),
    # twm frames a window and names itself nowhere: no frame extents, no
    # EWMH; the frame is only seen as the parent window's geometry.
    "twm": WindowManager(("twm", "-f", "{config}"), settings=lambda config: TWM_SETTINGS,
                         announces=False, ready=()),
    # icewm alone, with its task bar, as its defaults have it; without the
    # session that would start a background and a tray beside it.
    "icewm": WindowManager(("icewm",)),
    # fluxbox with the defaults it writes into the session's home. It may
    # hang in its handler of SIGTERM (waiting on a lock its own interrupted
    # code holds).
    "fluxbox": WindowManager(("fluxbox",), settings=fluxbox_settings,
                             drags_from_first_motion=True, killed=True),
    # GNOME Flashback's window manager. Its frame window holds invisible
    # borders around the frame it draws and announces.
    "metacity": WindowManager(("metacity", "--replace", "--sm-disable"),
                              environment={"GSETTINGS_BACKEND": "memory"},
                              invisible_borders=True),
    # GNOME's own on X. It also keeps invisible borders in its frame
    # window, and attaches a modal dialog to its window (a drag of one
    # moves both).
    "mutter": WindowManager(("mutter", "--x11", "--replace", "--sm-disable"),
                            environment={"GSETTINGS_BACKEND": "memory"},
                            invisible_borders=True),
    # Plasma's. Its key bindings, Alt+F4 among them, are kglobalaccel's. It
    # sets no work area. Its compositing (OpenGL, drawn by the processor
    # under Xvfb) changes nothing of the frame and is left off.
    "kwin_x11": WindowManager(("kwin_x11", "--replace"), helpers=("kglobalaccel5",),
                              environment={"QT_QPA_PLATFORM": "xcb", "KWIN_COMPOSE": "N"},
                              ready=("_NET_SUPPORTING_WM_CHECK",)),
    # Xfce's, with its defaults (xfconf's daemon is not on the bus).
    "xfwm4": WindowManager(("xfwm4", "--replace")),
    # A tiling one: a window of fixed size floats by itself, centred on its
    # output, in a frame it does not announce. It sets no work area.
    "i3": WindowManager(("i3", "-c", "{config}"), settings=lambda config: I3_SETTINGS,
                        announces=False, ewmh=True, ready=("_NET_SUPPORTING_WM_CHECK",),
                        minimises=False),
    # The tests' own, in the test's process, driven by the test's steps
    # (scriptedwm).
    "scripted": WindowManager((), announces=False, ready=()),
}
