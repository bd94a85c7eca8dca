"""The benchmark's own tools: the watcher gives up at once, and says why,
when the program it watches ends before its window appears; the request
count counts every request of the one client it is given, and only those."""

import os
import struct
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "desktop"))
from xsession import XSession  # noqa: E402

import bench  # noqa: E402

WATCHER = os.environ["KALVERO_WATCHER"]

# Far more than the watcher needs, far less than waiting for ever.
PROMPTLY = 10


class EndsBeforeItsWindow(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.session = XSession(window_manager=False)

    @classmethod
    def tearDownClass(cls):
        cls.session.close()

    def test_the_watcher_says_how_it_ended(self):
        cases = [
            (["false"], "the program ended with status 1"),
            (["sh", "-c", "kill -SEGV $$"],
             "the program was killed by signal SIGSEGV (Segmentation fault)"),
            # Ends while the watcher waits, not before it starts to.
            (["sh", "-c", "sleep 0.2; exit 3"], "the program ended with status 3"),
            # An X client that leaves without a window.
            (["xprop", "-root", "WM_NAME"], "the program ended with status 0"),
        ]
        for command, ended in cases:
            with self.subTest(command=command):
                result = subprocess.run([WATCHER, *command], env=self.session.env,
                                        capture_output=True, text=True, timeout=PROMPTLY)
                self.assertEqual(result.returncode, 2)
                self.assertEqual(result.stdout, "")
                # What the program wrote comes before, on standard error too.
                self.assertEqual(result.stderr.splitlines()[-1],
                                 f"kalvero-watcher: {ended} before its window appeared")

    def test_a_program_that_cannot_start(self):
        result = subprocess.run([WATCHER, "kalvero-no-such-program"], env=self.session.env,
                                capture_output=True, text=True, timeout=PROMPTLY)
        self.assertEqual(result.returncode, 2)
        self.assertIn("cannot start kalvero-no-such-program", result.stderr)


class RequestCounting(unittest.TestCase):
    def test_every_request_of_the_client_and_no_other(self):
        with XSession(window_manager=False) as session:
            client = bench.XConnection(session.display)
            self.addCleanup(client.close)
            other = bench.XConnection(session.display)
            self.addCleanup(other.close)
            big_requests = client.extension("BIG-REQUESTS")
            with bench.RequestCount(session.display, client.base) as count:
                client.request(big_requests, 0)
                client.reply()
                for _ in range(5):
                    client.request(bench.NO_OPERATION, 0)
                    other.request(bench.NO_OPERATION, 0)
                # A big request: the length in the header is 0, the real one
                # follows it.
                client.socket.sendall(struct.pack("=BBHI4x", bench.NO_OPERATION, 0, 0, 3))
                client.sync()
                other.sync()
            self.assertEqual(count.counted, {"BIG-REQUESTS 0": 1, "NoOperation": 6,
                                             "GetInputFocus": 1})


class Connecting(unittest.TestCase):
    def test_through_the_display_name_without_the_socket_file(self):
        # As the programs do: with the server's socket file gone, its display
        # name still reaches it.
        with XSession(window_manager=False) as session:
            os.unlink(f"/tmp/.X11-unix/X{session.display.lstrip(':')}")
            client = bench.XConnection(session.display)
            self.addCleanup(client.close)
            client.sync()


if __name__ == "__main__":
    unittest.main()
