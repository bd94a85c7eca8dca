"""A desktop's settings portal of the tests' own, on a session's bus: it
holds the portal's name, answers Read and ReadAll from the settings it is
given, and announces each change with SettingChanged, as the desktop's
portal does when the user flips a switch.

Run as a program it is the portal: the settings come as JSON on the command
line ({group: {key: value}}; true and false are booleans, whole numbers
unsigned 32-bit ones, as the portal sends them), and each line of JSON on its
input ([group, key, value]) changes one. It tells on its output when it holds
the name ("ready"), when it has answered a question ("answered"), and when it
has announced a change ("changed"). Portal starts it in a session and talks
to it.
"""

import json
import select
import subprocess
import sys
import time

NAME = "org.freedesktop.portal.Desktop"
PATH = "/org/freedesktop/portal/desktop"
INTERFACE = "org.freedesktop.portal.Settings"
DEADLINE = 20.0


class Portal:
    """The portal as a process of a session's own, ended with the session."""

    def __init__(self, session, settings):
        self.process = subprocess.Popen(
            [sys.executable, __file__, json.dumps(settings)], env=session.env,
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        session.processes.append(self.process)
        self.wait_for("ready")

    def wait_for(self, what):
        """Waits until the portal tells what, up to the deadline."""
        end = time.monotonic() + DEADLINE
        while True:
            remaining = end - time.monotonic()
            if remaining <= 0 or not select.select([self.process.stdout], [], [], remaining)[0]:
                raise TimeoutError(f"timed out waiting for the portal to tell {what!r}")
            line = self.process.stdout.readline()
            if not line:
                raise RuntimeError(f"the portal ended before it told {what!r}")
            if line.strip() == what:
                return

    def close(self):
        """Closes the portal's input, at which it ends."""
        self.process.stdin.close()

    def change(self, group, key, value):
        """Changes a setting and returns once the portal has announced it."""
        self.process.stdin.write(json.dumps([group, key, value]) + "\n")
        self.process.stdin.flush()
        self.wait_for("changed")


def serve(settings):
    import dbus
    import dbus.service
    from dbus.mainloop.glib import DBusGMainLoop
    from gi.repository import GLib

    def typed(value):
        if isinstance(value, bool):
            return dbus.Boolean(value)
        if isinstance(value, int):
            return dbus.UInt32(value)
        return dbus.String(value)

    def tell(what):
        print(what, flush=True)

    class Settings(dbus.service.Object):
        def __init__(self, bus):
            super().__init__(bus, PATH)
            self.settings = {group: {key: typed(value) for key, value in values.items()}
                             for group, values in settings.items()}

        @dbus.service.method(INTERFACE, in_signature="as", out_signature="a{sa{sv}}")
        def ReadAll(self, groups):
            tell("answered")
            wanted = lambda group: not groups or any(
                group == pattern or (pattern.endswith("*") and group.startswith(pattern[:-1]))
                for pattern in groups)
            return dbus.Dictionary({group: dbus.Dictionary(values, signature="sv")
                                    for group, values in self.settings.items() if wanted(group)},
                                   signature="sa{sv}")

        @dbus.service.method(INTERFACE, in_signature="ss", out_signature="v")
        def Read(self, group, key):
            tell("answered")
            try:
                return self.settings[group][key]
            except KeyError:
                raise dbus.exceptions.DBusException(
                    f"{group} {key} not found",
                    name="org.freedesktop.portal.Error.NotFound") from None

        @dbus.service.signal(INTERFACE, signature="ssv")
        def SettingChanged(self, group, key, value):
            pass

        def change(self, group, key, value):
            value = typed(value)
            self.settings.setdefault(group, {})[key] = value
            self.SettingChanged(group, key, value)

    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    portal = Settings(bus)
    loop = GLib.MainLoop()

    def read_change(source, condition):
        line = sys.stdin.readline()
        if not line:
            loop.quit()
            return False
        portal.change(*json.loads(line))
        # Sent once the bus has it.
        bus.flush()
        tell("changed")
        return True

    GLib.io_add_watch(sys.stdin, GLib.IO_IN | GLib.IO_HUP, read_change)
    name = dbus.service.BusName(NAME, bus, do_not_queue=True)
    tell("ready")
    loop.run()
    del name


if __name__ == "__main__":
    serve(json.loads(sys.argv[1]))
