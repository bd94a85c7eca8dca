"""The built program against what could throw it: arguments it must ignore,
files it must not write, and memory errors valgrind would see."""

import os
import re
import subprocess
import unittest

from xsession import TITLE, XSession, wait_for

PROGRAM = os.environ["KALVERO_PROGRAM"]
SANITIZED = os.environ.get("KALVERO_SANITIZED") == "ON"
VALGRIND_SUPPRESSIONS = os.path.join(os.path.dirname(__file__), "..", "valgrind.supp")

# A whole session: generate, sort, read the information, close with Alt+S.
def work_the_window(session, window, pid):
    session.wait_for_focus(window)
    session.key("Return", "alt+s", "alt+i")
    message = session.wait_for_window("Informationen", pid=pid)
    session.wait_for_focus(message)
    session.key("Escape")
    session.wait_until_gone("Informationen")
    session.wait_for_focus(window)
    session.key("alt+s")


class Arguments(unittest.TestCase):
    """Qt would take -style, -stylesheet, -platform, -display, -reverse and
    more from the command line; the program hands it none of them."""

    def setUp(self):
        self.session = XSession()
        self.addCleanup(self.session.close)
        self.stylesheet = os.path.join(self.session.home, "red.qss")
        with open(self.stylesheet, "w", encoding="utf-8") as sheet:
            sheet.write("* { background: red; color: yellow; font-size: 30px; }\n")

    def picture(self, window):
        path = os.path.join(self.session.home, "window.rgb")
        self.session.run("import", "-window", window, "-depth", "8", f"rgb:{path}")
        with open(path, "rb") as picture:
            return picture.read()

    def settled_picture(self, window):
        """The window's picture once two in a row agree: the first paint after
        the focus arrives may still be on its way."""
        pictures = [None]

        def settled():
            pictures.append(self.picture(window))
            return pictures[-1] == pictures[-2]

        wait_for(settled, "the window's picture to settle", interval=0.05)
        return pictures[-1]

    def test_arguments_change_nothing(self):
        process, window = self.session.start(PROGRAM)
        self.session.wait_for_focus(window)
        self.session.wait_until_centred(window)
        plain = self.settled_picture(window)
        size = self.session.client_geometry(window)[2:]
        self.session.key("alt+F4")
        self.assertEqual(self.session.wait_for_exit(process), 0)

        for arguments in (["--help"], ["-style", "windows"], ["-stylesheet", self.stylesheet],
                          ["-platform", "offscreen"], ["-display", ":999"], ["-reverse"],
                          ["-geometry", "100x100+0+0"], ["-name", "other", "-title", "Other"],
                          ["Zahlen", "sortieren", "--", "-"]):
            with self.subTest(arguments=arguments):
                process, window = self.session.start(PROGRAM, *arguments)
                self.session.wait_for_focus(window)
                self.session.wait_until_centred(window)
                self.assertEqual(self.session.client_geometry(window)[2:], size)
                wait_for(lambda: self.picture(window) == plain, "the window to look the same",
                         interval=0.05)
                work_the_window(self.session, window, process.pid)
                self.assertEqual(self.session.wait_for_exit(process), 0)


def whole_calls(lines):
    """strace's lines with each call whole: a call that another thread
    interrupted is written as its start ("<unfinished ...>") and, later, its
    result ("<... mkdir resumed>"), each after the thread's id."""
    started = {}
    calls = []
    for line in lines:
        if found := re.fullmatch(r"(\d+) (.*) <unfinished \.\.\.>", line):
            started[found.group(1)] = found.group(2)
        elif (found := re.fullmatch(r"(\d+) <\.\.\. \w+ resumed>(.*)", line)) \
                and found.group(1) in started:
            calls.append(f"{found.group(1)} {started.pop(found.group(1))}{found.group(2)}")
        else:
            calls.append(line)
    return calls + [f"{thread} {call}" for thread, call in started.items()]


class Files(unittest.TestCase):
    def test_writes_no_file(self):
        with XSession() as session:
            # The leak check cannot run while strace watches the program.
            session.env["ASAN_OPTIONS"] = session.env.get("ASAN_OPTIONS", "") + ":detect_leaks=0"
            log = os.path.join(session.home, "strace.log")
            process = session.spawn("strace", "--follow-forks", "--quiet=all", "-o", log,
                                    "--trace=%file,%desc", PROGRAM, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.DEVNULL)
            window = session.wait_for_window(TITLE)
            work_the_window(session, window, None)
            self.assertEqual(session.wait_for_exit(process), 0)
            with open(log, encoding="utf-8", errors="replace") as trace:
                calls = whole_calls(trace.read().splitlines())

        writing = re.compile(r"\b(open|openat|openat2|creat)\(.*(O_WRONLY|O_RDWR|O_CREAT|O_TRUNC)"
                             r"|\b(mkdir|mkdirat|rename|renameat2?|unlink|unlinkat|link|linkat|"
                             r"symlink|symlinkat|truncate|ftruncate|chmod|fchmodat)\(")
        succeeded = [call for call in calls
                     if writing.search(call) and not re.search(r"= -1 E", call)
                     and not re.search(r'"/dev/(null|tty|dri/)', call)]
        self.assertEqual(succeeded, [])


def leaks_of_our_own(report):
    """The definite leaks whose memory the program's own code allocated: the
    first frame past the allocator is in the program, not in a library."""
    ours = []
    for record in report.split("are definitely lost in loss record")[1:]:
        frames = re.findall(r"==\d+==\s+(?:at|by) 0x[0-9A-F]+: (.*)", record)
        callers = [frame for frame in frames if "vgpreload" not in frame]
        if callers and not re.search(r"\(in /(usr/)?lib", callers[0]):
            ours.append(callers[0])
    return ours


@unittest.skipIf(SANITIZED, "valgrind does not run a program built with the sanitizers")
class Memory(unittest.TestCase):
    def test_a_whole_session_has_no_memory_error_and_no_leak_of_its_own(self):
        with XSession() as session:
            log = os.path.join(session.home, "memcheck.log")
            process = session.spawn(
                "valgrind", "--tool=memcheck", "--leak-check=full",
                "--show-leak-kinds=definite", "--errors-for-leak-kinds=none",
                "--error-exitcode=99", f"--suppressions={VALGRIND_SUPPRESSIONS}",
                "--num-callers=30", f"--log-file={log}", PROGRAM,
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            window = session.wait_for_window(TITLE)
            work_the_window(session, window, None)
            code = session.wait_for_exit(process, timeout=120)
            with open(log, encoding="utf-8", errors="replace") as report:
                text = report.read()
        # --error-exitcode turns any memory error into 99. Qt's own threads
        # can lose a little memory when the process ends while they start;
        # what the program itself allocates must never be lost.
        self.assertEqual(code, 0, text[-4000:])
        self.assertRegex(text, r"ERROR SUMMARY: 0 errors")
        self.assertEqual(leaks_of_our_own(text), [], text[-4000:])


if __name__ == "__main__":
    unittest.main()
