"""The built program as a blind user meets it: Orca, in German, in a real X
session, and the program worked by keyboard alone. What Orca says is written
down by the session's own speech server and held against what the window
shows, read through AT-SPI."""

import importlib
import os
import re
import shutil
import sys
import threading
import time
import unittest

from atspi import children, descendants
from screenreader import ScreenReaderSession
from xsession import DEADLINE, TITLE, wait_for

PROGRAM = os.environ["KALVERO_PROGRAM"]
with open(os.path.join(os.path.dirname(__file__), "..", "data", "information.txt"),
          encoding="utf-8") as lines:
    INFORMATION = lines.read().rstrip("\n")

# The program's name as braille and speech give it: its accessible name, and
# the word for its role.
APPLICATION = "Kalvero Anwendung"
# Orca speaks within a fraction of a second; this leaves room for a busy
# machine without letting a missing announcement hold the test for long.
SPOKEN = 10.0
# How Orca announces a focused button: its name and its role.
BUTTON = re.compile(r"(\w+) Druckknopf")
# Orca keeps the notifications it has presented; its commands that say them
# again are unbound until the user binds them in Orca's preferences. These
# keys, each with the Orca key, are free in Orca's desktop layout, the one it
# starts with: N for the last notification, M for the one before, Y for the
# list of them all.
LAST_NOTICE = "n"
PREVIOUS_NOTICE = "m"
COMMANDS = {
    "repeatLastNotificationMessageHandler": LAST_NOTICE,
    "repeatPreviousNotificationMessageHandler": PREVIOUS_NOTICE,
    "enableNotificationMessageListModeHandler": "y",
}
# Orca's command that reads the window's status bar, a default in both
# layouts: its title command, given again at once. The key held with the Orca
# key, in each layout.
STATUS_KEY = {"desktop": "KP_Enter", "laptop": "slash"}
# The word for the role, and what Orca says where it finds no status bar.
STATUS_BAR = "Statusleiste"
NO_STATUS_BAR = "Statusleiste nicht gefunden"
# Orca counts a key as pressed again when the same key came less than this
# long before (its doubleClickTimeout, in seconds), whatever it was held
# with: Enter, and then at once the Orca key with the keypad's Enter, would
# be the status bar command pressed once and leave the second press to the
# program. The command waits this long after the key before it.
AGAIN = 0.5
# A machine too busy to pass the second press on to Orca in time makes it two
# commands of one press each: Orca then says the title twice and looks for no
# status bar, and the command is given again, up to this many times.
STATUS_TRIES = 3
# Qt gives the screen reader a tenth of a second to claim each key; on a busy
# machine it may not answer in time, and Qt passes the key on to the program
# as well, and says so on its error output. The keypad's Enter, passed on,
# presses the focused button, and the key after it may be lost. Steps that
# went wrong where Qt passed keys on are taken again with the program started
# anew, up to this many times.
PASSED_ON = "QSpiApplication::keyEventError"
PASSED_ON_TRIES = 5

pyatspi = None
GLib = None


def folded(text):
    """The text with every run of white space a single blank: where Orca or
    the speech server breaks a line does not matter to a listener."""
    return " ".join(text.split())


def notice(label):
    """The program's notice of a list's numbers: the list's label and the
    numbers."""
    return rf"\b{label}: (\d+(?:, \d+)*)"


def notification(label):
    """How Orca presents the notice as it comes: the role, then the notice,
    whether it is the notification's name or in a label of its own (then
    Orca pauses after the role)."""
    return r"Benachrichtigung\.? " + notice(label)


def read_out(pattern, said):
    """The numbers Orca read out for the list, as text, or None."""
    found = re.search(pattern, said)
    return found.group(1).split(", ") if found else None


class SpokenSession(unittest.TestCase):
    """Orca in its layout, with the commands bound by the user. The AT-SPI
    bindings stay on the buses of the session they were first loaded for: a
    process holds one session, so each test class runs on its own."""
    layout = "desktop"
    commands = COMMANDS

    def setUp(self):
        global pyatspi, GLib
        if pyatspi is not None:
            self.skipTest("one session a process: the AT-SPI bindings keep the buses "
                          "of the first")
        self.session = ScreenReaderSession(commands=self.commands, layout=self.layout)
        self.addCleanup(self.session.close)
        self.addCleanup(self.keep_record)
        # The bindings find the buses through the environment when they are
        # first loaded.
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = self.session.env["DBUS_SESSION_BUS_ADDRESS"]
        os.environ["DISPLAY"] = self.session.display
        pyatspi = importlib.import_module("pyatspi")
        GLib = importlib.import_module("gi.repository.GLib")
        self.heard = len(self.session.transcript())
        self.addCleanup(self.end_program)
        self.start_program()

    def start_program(self):
        self.pressed = time.monotonic()
        self.process, self.window = self.session.start(PROGRAM)
        self.session.wait_for_focus(self.window)
        self.output = []
        self.reader = threading.Thread(target=self.read_output,
                                       args=(self.process.stdout, self.output), daemon=True)
        self.reader.start()
        self.application = wait_for(self.find_application, "the program on the AT-SPI bus")

    @staticmethod
    def read_output(stream, lines):
        for line in stream:
            lines.append(line)

    def keys_passed_on(self):
        """How many keys Qt has passed on to the program so far, for want of
        the screen reader's answer in time."""
        return sum(PASSED_ON in line for line in self.output)

    def end_program(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()

    def keep_record(self):
        """Shows what Orca said and keeps it, with Orca's own log, in the
        build folder for a closer look, a folder for each test class (they
        run side by side)."""
        print("What Orca said:\n" + self.session.transcript(), file=sys.stderr)
        if getattr(self, "reader", None) and self.process.poll() is not None:
            self.reader.join(DEADLINE)
            print("What the program wrote:\n" + "".join(self.output), file=sys.stderr)
        build = os.environ.get("KALVERO_BUILD_DIR")
        if build:
            record = os.path.join(build, "screenreader", type(self).__name__)
            os.makedirs(record, exist_ok=True)
            for name in (self.session.transcript_path, self.session.orca_debug):
                if os.path.exists(name):
                    shutil.copy(name, record)
            print(f"Kept in {record}", file=sys.stderr)

    def find_application(self):
        for application in children(pyatspi.Registry.getDesktop(0)):
            if application.get_process_id() == self.process.pid:
                return application
        return None

    def focused_button(self):
        """The name of the button that has the focus, in any of the program's
        windows, as AT-SPI tells it, or None while there is none or a window
        goes as it is read."""
        try:
            for node in descendants(self.application):
                if (node.getRole() == pyatspi.ROLE_PUSH_BUTTON
                        and node.getState().contains(pyatspi.STATE_FOCUSED)):
                    return node.name
        except GLib.Error:
            pass
        return None

    def items(self, list_name):
        for node in descendants(self.application):
            if node.getRole() == pyatspi.ROLE_LIST and node.name == list_name:
                return [item.name for item in children(node)]
        self.fail(f"no list named {list_name!r}")

    def listen(self, name, keys, complete):
        """Presses the keys (or calls keys, which presses them), then waits
        until what Orca has said since the step before is complete, and
        returns it, folded."""
        if callable(keys):
            keys()
        else:
            self.session.key(*keys)
        try:
            wait_for(lambda: complete(folded(self.session.transcript()[self.heard:])),
                     f"Orca to present {name}", timeout=SPOKEN, interval=0.05)
        except TimeoutError:
            pass
        # Orca has had the keys by the time it spoke of them.
        self.pressed = time.monotonic()
        transcript = self.session.transcript()
        text = folded(transcript[self.heard:])
        self.heard = len(transcript)
        return text

    def step(self, name, keys, focus, **phrases):
        """Presses the keys, then waits until Orca has announced the button
        that has the focus now and has said every phrase (a pattern, named by
        what it is). Checks that the last button Orca announced is focus and
        that every phrase was said, and returns what Orca said for the step,
        folded."""
        text = self.listen(name, keys, self.presented(phrases))
        self.check_step(name, text, focus, phrases)
        return text

    def presented(self, phrases):
        """Whether Orca has announced the button that has the focus now, and
        has said every phrase."""
        return lambda text: (self.focused_button() in BUTTON.findall(text)
                             and all(re.search(phrase, text) for phrase in phrases.values()))

    def check_step(self, name, text, focus, phrases):
        with self.subTest(step=name, check="focus"):
            self.assertEqual(BUTTON.findall(text)[-1:], [focus], f"Orca said: {text!r}")
        for what, phrase in phrases.items():
            with self.subTest(step=name, check=what):
                self.assertRegex(text, phrase, f"Orca did not say the {what}")

    def assert_read_out(self, name, label, said, presented=notification):
        with self.subTest(step=name, check=f"the numbers in {label}"):
            self.assertEqual(read_out(presented(label), said), self.items(label),
                             f"Orca said: {said!r}")

    def hear_again(self, name, key, focus, label):
        """Presses the Orca key with key, for a command that says a
        notification again, and waits until Orca has said the list's notice.
        Checks that it holds the list's numbers, and that the focus stayed on
        the button focus: Orca announced no button, and AT-SPI tells focus
        focused."""
        said = self.listen(name, lambda: self.session.orca_command(key),
                           lambda text: re.search(notice(label), text))
        with self.subTest(step=name, check="focus"):
            self.assertEqual((BUTTON.findall(said), self.focused_button()), ([], focus),
                             f"Orca said: {said!r}")
        self.assert_read_out(name, label, said, presented=notice)

    def hear_status(self, name, label):
        """Gives Orca's status bar command and waits until Orca has said the
        status bar with the list's notice, or that there is none. Returns
        what Orca said."""
        found = re.compile(notice(label) + " " + STATUS_BAR + "|" + NO_STATUS_BAR)
        for _ in range(STATUS_TRIES):
            time.sleep(max(0.0, self.pressed + AGAIN - time.monotonic()))
            said = self.listen(name, lambda: self.session.orca_command(
                STATUS_KEY[self.layout], presses=2), found.search)
            if STATUS_BAR in said:
                break
        return said


class WholeSession(SpokenSession):
    def test_a_whole_session_by_keyboard(self):
        self.step("the start", [], "Erzeugen", title=re.escape(TITLE) + " Rahmen")
        with self.subTest(step="the start", check="braille"):
            lines = wait_for(lambda: [line for line in self.session.braille_lines()
                                      if TITLE in line], "Orca's braille line of the window",
                             timeout=SPOKEN)
            self.assertEqual([line for line in lines if not line.startswith(APPLICATION + " ")],
                             [], f"braille names the program otherwise than {APPLICATION!r}")

        said = self.step("Erzeugen", ["Return"], "Sortieren",
                         notice=notification("Unsortiert"))
        self.assert_read_out("Erzeugen", "Unsortiert", said)

        said = self.step("Sortieren", ["alt+s"], "Erzeugen",
                         notice=notification("Sortiert"))
        self.assert_read_out("Sortieren", "Sortiert", said)

        # Missed, and heard again where the focus is: the last notice, then
        # the one before.
        self.hear_again("the last notice", LAST_NOTICE, "Erzeugen", "Sortiert")
        self.hear_again("the notice before", PREVIOUS_NOTICE, "Erzeugen", "Unsortiert")

        self.step("Tab", ["Tab"], "Information")
        self.step("Information", ["alt+i"], "OK",
                  caption="Alarm Informationen", text=re.escape(folded(INFORMATION)))
        self.step("the message closed", ["Return"], "Information")

        # Sortieren is greyed now: Alt+S is Schließen's.
        self.session.key("alt+s")
        self.assertEqual(self.session.wait_for_exit(self.process), 0)


class LastNumbersHeardAgain:
    """The numbers the program told last, heard again with Orca's own keys,
    in the layout of the class: its status bar command says the window's
    status, which holds them. Told as they come, they are said once, the
    status not spoken of its own accord."""
    commands = {}
    # Each step: its name, its keys, the button with the focus after it, and
    # the list it fills.
    STEPS = [("Erzeugen", ["Return"], "Sortieren", "Unsortiert"),
             ("Sortieren", ["alt+s"], "Erzeugen", "Sortiert")]

    def hear_the_steps(self):
        """Takes the steps, each followed by the status bar command, and
        returns for each what Orca said for the step, what it said for the
        command, the numbers in the list and the button with the focus."""
        self.listen("the start", [], self.presented({}))
        heard = []
        for name, keys, focus, label in self.STEPS:
            told = self.listen(name, keys, self.presented(dict(notice=notification(label))))
            said = self.hear_status(f"the status after {name}", label)
            heard.append((told, said, self.items(label), self.focused_button()))
        return heard

    def faults(self, heard):
        """What is wrong with what was heard for the steps, as a list of
        checks and what failed them: empty where all is well."""
        faults = []
        for (name, _, focus, label), (told, said, numbers, focused) in zip(self.STEPS, heard):
            status = f"the status after {name}"
            checks = [
                ((name, "focus"), BUTTON.findall(told)[-1:], [focus], told),
                ((name, f"the numbers in {label}"), read_out(notification(label), told),
                 numbers, told),
                ((status, f"the numbers in {label}"),
                 read_out(notice(label) + " " + STATUS_BAR, said), numbers, said),
                ((status, "focus"), (BUTTON.findall(said), focused), ([], focus), said),
                ((name, "said once as they come, once on the command"),
                 (len(re.findall(notice(label), told)), len(re.findall(notice(label), said))),
                 (1, 1), told + " / " + said),
            ]
            faults += [(check, got, wanted, text) for check, got, wanted, text in checks
                       if got != wanted]
        return faults

    def test_the_status_bar_command_says_the_last_numbers(self):
        for _ in range(PASSED_ON_TRIES):
            try:
                faults = self.faults(self.hear_the_steps())
            except GLib.Error as error:
                # A key passed on may have ended the program (Alt+S is
                # Schließen's once the numbers are sorted).
                faults = [(("the steps", "the program running"), str(error), None, "")]
            if not faults or not self.keys_passed_on():
                break
            self.end_program()
            self.start_program()
        for (step, check), got, wanted, text in faults:
            with self.subTest(step=step, check=check):
                self.assertEqual(got, wanted, f"Orca said: {text!r}")


class HeardAgainDesktop(LastNumbersHeardAgain, SpokenSession):
    layout = "desktop"


class HeardAgainLaptop(LastNumbersHeardAgain, SpokenSession):
    layout = "laptop"


if __name__ == "__main__":
    unittest.main()
