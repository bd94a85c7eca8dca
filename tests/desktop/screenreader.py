"""Orca, the screen reader, in a real X session, and a transcript of what it
says: the session's own AT-SPI bus, a speech server of its own that writes
every utterance down instead of speaking it, and Orca with settings of its
own, in German.

Everything started here is ended by its process id. Nothing sleeps for a fixed
time: every wait polls for the state it waits for, up to a deadline.
"""

import json
import os
import re
import socket
import subprocess

from xsession import DEADLINE, XSession, wait_for

TEMPLATES = os.path.join(os.path.dirname(__file__), "speech")
LOCALE = "de_DE.UTF-8"
# What Orca says once it has started and listens to the desktop.
ORCA_STARTED = "Bildschirmleser an."
# How long a session waits for the Orca of another to end.
TURN = 120.0
# Orca's two keyboard layouts, as its preferences store them: the number of
# the layout, and the keys that serve as the Orca key, which held with another
# gives Orca's commands. The first of them is the one the tests press, as
# xdotool names it. Orca starts in the desktop layout.
LAYOUTS = {
    "desktop": (1, ["Insert", "KP_Insert"]),
    "laptop": (2, ["Caps_Lock", "Shift_Lock"]),
}
# How Orca's preferences store a key of the user's, as text: the modifiers
# held with it (the Orca key's bit, 1 << 8), and those Orca looks at when it
# compares (Shift, Control, Alt, the Orca key and the like).
ORCA_MODIFIER = "256"
COMPARED_MODIFIERS = "365"


class OrcaElsewhere(RuntimeError):
    """The test's Orca cannot run beside another Orca of the same user."""


class ScreenReaderSession(XSession):
    """An X session with Orca running in it. transcript() is what Orca has
    said so far, a line for each sentence or line of it.

    commands are Orca's commands that the user has bound to keys of their own
    in Orca's preferences: the name of each command's handler, and the key
    that, held with the Orca key, gives it. layout is the name of Orca's
    keyboard layout; orca_key is its Orca key."""

    def __init__(self, commands=None, layout="desktop", **options):
        self.turn = None
        self.orca = None
        self.commands = commands or {}
        self.layout = layout
        self.orca_key = LAYOUTS[layout][1][0]
        # The session bus needs to start nothing on demand: the accessibility
        # bus is started here, and Orca asks for no other service.
        super().__init__(**options)
        try:
            # Orca's own words and the names of roles and states follow the
            # locale. The accessibility bus keeps what Orca switches on in
            # the desktop settings (toolkit-accessibility); with the usual
            # settings store that needs a service the bus would have to start,
            # and without one accessibility stays off. Kept in memory, it
            # needs none.
            self.env.pop("LANGUAGE", None)
            self.env.update(LANG=LOCALE, LC_ALL=LOCALE, GSETTINGS_BACKEND="memory")
            self._start_accessibility_bus()
            self._start_speech_server()
            self._start_orca()
        except BaseException:
            self.close()
            raise

    # -- the pieces --------------------------------------------------------

    def _bus_names(self):
        return self.run("dbus-send", "--session", "--print-reply",
                        "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                        "org.freedesktop.DBus.ListNames", check=False)

    def _start_accessibility_bus(self):
        self.spawn("/usr/libexec/at-spi-bus-launcher", "--launch-immediately",
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for(lambda: '"org.a11y.Bus"' in self._bus_names(), "the accessibility bus")

    def _start_speech_server(self):
        # The folder a client's autospawn would read too: it finds autospawn
        # switched off there.
        config = os.path.join(self.env["XDG_CONFIG_HOME"], "speech-dispatcher")
        os.makedirs(os.path.join(config, "modules"))
        logs = os.path.join(self.home, "speech-logs")
        os.mkdir(logs)
        self.socket = os.path.join(self.env["XDG_RUNTIME_DIR"], "speechd.sock")
        self.transcript_path = os.path.join(self.home, "transcript.txt")
        open(self.transcript_path, "w", encoding="utf-8").close()
        values = dict(socket=self.socket, logs=logs, transcript=self.transcript_path)
        for name, folder in (("speechd.conf", config), ("transcript.conf",
                                                        os.path.join(config, "modules"))):
            with open(os.path.join(TEMPLATES, name), encoding="utf-8") as template:
                text = template.read().format(**values)
            with open(os.path.join(folder, name), "w", encoding="utf-8") as conf:
                conf.write(text)
        self.env["SPEECHD_ADDRESS"] = "unix_socket:" + self.socket
        self.speech_server = self.spawn("speech-dispatcher", "--run-single",
                                        "--config-dir", config,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

        def listening():
            if self.speech_server.poll() is not None:
                raise RuntimeError(f"the speech server ended with "
                                   f"{self.speech_server.returncode}")
            # A client that finds nobody listening yet would go without speech.
            with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as client:
                return client.connect_ex(self.socket) == 0

        wait_for(listening, "the speech server")

    def _take_turn(self):
        """Orca 43 will not start beside another Orca of the same user, on
        whatever display, and asked to replace it would end that one: the
        sessions of this user take turns. A turn is a name in the abstract
        socket namespace, held while the session lasts and let go by the
        system if the test dies."""
        turn = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        try:
            turn.bind(f"\0kalvero-screen-reader-{os.getuid()}")
        except OSError:
            turn.close()
            return False
        self.turn = turn
        return True

    @staticmethod
    def other_orcas():
        """The process ids of any Orca of this user, started elsewhere: Orca
        names its process "orca"."""
        found = []
        for pid in filter(str.isdigit, os.listdir("/proc")):
            try:
                with open(f"/proc/{pid}/comm", encoding="utf-8") as comm:
                    if (comm.read().strip() == "orca"
                            and os.stat(f"/proc/{pid}").st_uid == os.getuid()):
                        found.append(int(pid))
            except OSError:
                pass  # gone while looked at
        return found

    def _start_orca(self):
        wait_for(self._take_turn, "the other sessions' Orca to end", timeout=TURN,
                 interval=0.1)
        # The session has its own home, runtime folder and buses; but Orca
        # looks for other Orcas by user alone, and one started with --replace
        # ends every other Orca of its user.
        others = self.other_orcas()
        if others:
            raise OrcaElsewhere(f"another Orca of this user runs on this machine (process "
                                f"{', '.join(map(str, others))}): Orca runs once per user, so "
                                f"none can be started for the test")
        self.orca_settings = os.path.join(self.home, "orca")
        os.mkdir(self.orca_settings)
        self._write_orca_settings()
        self.orca_debug = os.path.join(self.home, "orca-debug.txt")
        output_path = os.path.join(self.home, "orca-output.txt")
        with open(output_path, "w", encoding="utf-8") as output:
            self.orca = self.spawn("orca", "-u", self.orca_settings,
                                   "--debug-file", self.orca_debug,
                                   stdout=output, stderr=subprocess.STDOUT)
        wait_for(lambda: self.orca.poll() is not None or ORCA_STARTED in self.transcript(),
                 "Orca to start", timeout=2 * DEADLINE)
        if self.orca.poll() is not None:
            with open(output_path, encoding="utf-8", errors="replace") as output:
                raise RuntimeError(f"Orca ended with {self.orca.returncode}: {output.read()}")

    def _write_orca_settings(self):
        """Orca's settings as its preferences leave them once the user has
        chosen the layout and bound the commands: everything else as Orca has
        it, and in the user's profile the layout, its Orca keys and the keys,
        each as the key, the modifiers Orca compares, the modifiers held and
        the number of presses."""
        if not self.commands and self.layout == "desktop":
            return  # Orca writes its settings itself when it first starts.
        keys = {command: [[key, COMPARED_MODIFIERS, ORCA_MODIFIER, "1"]]
                for command, key in self.commands.items()}
        number, orca_keys = LAYOUTS[self.layout]
        profile = {"profile": ["Default", "default"], "pronunciations": {},
                   "keybindings": keys, "keyboardLayout": number,
                   "orcaModifierKeys": orca_keys}
        settings = {"general": {}, "pronunciations": {}, "keybindings": {},
                    "profiles": {"default": profile}}
        with open(os.path.join(self.orca_settings, "user-settings.conf"), "w",
                  encoding="utf-8") as conf:
            json.dump(settings, conf, indent=4)

    def close(self):
        super().close()
        if self.turn:
            self.turn.close()
            self.turn = None

    def orca_command(self, key, presses=1):
        """Presses the Orca key with key, presses times in a row, in one go:
        Orca takes a key pressed again soon after as a command of its own."""
        combination = f"{self.orca_key}+{key}"
        self.run("xdotool", "key", "--clearmodifiers", *[combination] * presses)

    # -- what was said and shown -------------------------------------------

    def braille_lines(self):
        """Every line Orca has written for the braille display. None is
        attached, and Orca's debug log tells each line it would show."""
        with open(self.orca_debug, encoding="utf-8", errors="replace") as log:
            return re.findall(r"BRAILLE LINE:  '(.*)'$", log.read(), re.MULTILINE)

    def transcript(self):
        """Every utterance the speech server has written down in full."""
        if self.orca is not None and self.orca.poll() is not None:
            raise OrcaElsewhere(f"Orca ended with {self.orca.returncode} during the test: "
                                f"another Orca of this user, started with --replace, ends "
                                f"every other")
        with open(self.transcript_path, encoding="utf-8", errors="replace") as transcript:
            text = transcript.read()
        return text[:text.rfind("\n") + 1]
