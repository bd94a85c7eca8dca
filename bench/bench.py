"""Kalvero's start against two bare Qt windows, in turn in one run: the
baseline, with Kalvero's controls, fonts and pictures, and the floor, with
the same controls in one font and without pictures.

For each program: start to its first complete paint, that is the window's
last drawing before it goes undrawn for a moment (median and spread over
the runs), peak resident memory, and user-space instructions counted by callgrind for
one whole start, first paint and close; the ratios Kalvero / baseline and
Kalvero / floor last.

Then each start, and a click on Erzeugen, over a slow network: a proxy
between the program and the X server that delays each way by 20 ms, as a
thin client's network does; the milliseconds each takes and the round trips
the program waits for, with the requests it waited on.

Then what each program costs at rest, with openbox and with no window
manager: the system calls (strace) and the X requests (the server's RECORD
extension) it makes in the seconds after its first complete paint, that is
once its window has gone undrawn for half a second.

    python3 bench/bench.py BUILD_DIR [--runs N] [--idle-seconds S]
"""

import argparse
import collections
import os
import re
import select
import signal
import struct
import statistics
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "desktop"))
from xsession import DEADLINE, XSession  # noqa: E402
# Every X client here reaches its server through the display name, as the
# programs do, and with the server's authorisation where it asks for one.
from Xlib.support import connect as xconnect  # noqa: E402

from slownet import SlowNetwork  # noqa: E402

# How long the window must go undrawn before its first paint counts as
# complete: for the timed starts, and before the idle count begins. The
# first drawing alone says little: the server clears a window as it maps it.
PAINTED_MS = 100
QUIET_MS = 500
# The slow network: each way's delay, and the runs over it of each program.
DELAY_MS = 20
# Where Erzeugen's middle is in both programs' windows at 96 dpi, and a
# place in their empty bottom-left corner.
ERZEUGEN = (215, 114)
EMPTY = (4, 252)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build", help="a build folder, such as build/default")
    parser.add_argument("--runs", type=int, default=21, help="timed starts of each program")
    parser.add_argument("--idle-seconds", type=float, default=10,
                        help="how long each program is watched at rest")
    parser.add_argument("--slow-runs", type=int,
                        help="starts and clicks of each program over the slow network "
                             "(as many as --runs, five at most, unless told)")
    options = parser.parse_args()
    if options.slow_runs is None:
        options.slow_runs = min(options.runs, 5)

    build = os.path.abspath(options.build)
    watcher = os.path.join(build, "bench", "kalvero-watcher")
    programs = {"Kalvero": os.path.join(build, "Kalvero"),
                "baseline": os.path.join(build, "bench", "kalvero-baseline"),
                "floor": os.path.join(build, "bench", "kalvero-floor")}

    # No window manager: the watcher closes the window as one would. One idle
    # client stays connected so that the server never resets between starts.
    idle = {}
    with XSession(window_manager=False) as session:
        session.spawn("xprop", "-root", "-spy", stdout=subprocess.DEVNULL,
                      stderr=subprocess.DEVNULL)
        starts = {name: [] for name in programs}
        memory = {name: [] for name in programs}
        for _ in range(options.runs):
            for name, program in programs.items():
                painted, peak = timed_start(session, name, watcher, program)
                starts[name].append(painted)
                memory[name].append(peak)
        instructions = {name: count_instructions(session, name, watcher, program)
                        for name, program in programs.items()}
        for name, program in programs.items():
            idle[name, "no WM"] = idle_cost(session, name, watcher, program, options.idle_seconds)
        slow = {name: over_slow_network(session, name, watcher, programs[name], options.slow_runs)
                for name in ("Kalvero", "baseline")}
        server = XConnection(session.display)
        extensions = server.extensions()
        server.close()
    with XSession() as session:
        for name, program in programs.items():
            idle[name, "openbox"] = idle_cost(session, name, watcher, program,
                                              options.idle_seconds)

    print(f"{'':10} {'start to painted, ms':>24} {'peak memory':>12} {'instructions':>14}")
    print(f"{'':10} {'median':>10} {'spread':>13} {'KiB':>12} {'(callgrind)':>14}")
    for name in programs:
        times = starts[name]
        print(f"{name:10} {statistics.median(times):10.1f} "
              f"{min(times):6.1f}–{max(times):6.1f} {statistics.median(memory[name]):12.0f} "
              f"{instructions[name]:14,}")
    for against in ("baseline", "floor"):
        ratio = lambda values: values["Kalvero"] / values[against]  # noqa: E731
        print(f"{'/ ' + against:10} "
              f"{ratio({n: statistics.median(t) for n, t in starts.items()}):10.3f} "
              f"{'':13} {ratio({n: statistics.median(m) for n, m in memory.items()}):12.3f} "
              f"{ratio(instructions):14.3f}")
    print(f"({options.runs} starts of each, taken in turn)")

    print()
    print(f"over a network of {DELAY_MS} ms each way ({options.slow_runs} runs, median)")
    print(f"{'':10} {'start, ms':>10} {'round trips':>12} {'click, ms':>10} {'round trips':>12}")
    medians = {}
    for name, runs in slow.items():
        medians[name] = [statistics.median(run[i] for run in runs) for i in range(4)]
        print(f"{name:10} {medians[name][0]:10.0f} {medians[name][1]:12g} "
              f"{medians[name][2]:10.0f} {medians[name][3]:12g}")
    ratios = [k / b if b else float("nan") for k, b in zip(medians["Kalvero"], medians["baseline"])]
    print(f"{'/ baseline':10} {ratios[0]:10.3f} {ratios[1]:12.3f} {ratios[2]:10.3f} "
          f"{ratios[3]:12.3f}")
    for name, runs in slow.items():
        start, click = runs[-1][4:]
        print(f"{name} waited on, to its first picture: {waits(start, extensions)}; "
              f"for the click: {waits(click, extensions) or 'nothing'}")

    print()
    print(f"{'':20} idle {options.idle_seconds:g} s after first paint")
    print(f"{'':20} {'system calls':>12} {'X requests':>12}")
    for name in programs:
        for desktop in ("openbox", "no WM"):
            calls, requests = idle[name, desktop]
            print(f"{name + ', ' + desktop:20} {sum(calls.values()):12} "
                  f"{sum(requests.values()):12}")
    print(f"(counted from {QUIET_MS} ms after the window's last drawing)")
    for name in programs:
        for desktop in ("openbox", "no WM"):
            for what, counted in zip(("system calls", "X requests"), idle[name, desktop]):
                if counted:
                    print(f"{name}, {desktop}, {what}: " + ", ".join(
                        f"{count} {call}" for call, count in counted.most_common(4)))


def watch(session, name, watcher, *command, timeout=DEADLINE):
    """The watcher's figures for one start; when the program fails to show
    its window, the benchmark stops with the watcher's word for it."""
    result = subprocess.run([watcher, *command], env=session.env, stdin=subprocess.DEVNULL,
                            capture_output=True, text=True, timeout=timeout)
    if result.returncode != 0:
        why = result.stderr.strip() or f"the watcher ended with {result.returncode}"
        sys.exit(f"bench: {name}: {why}")
    return result.stdout.split()


def settled(session, name, watcher, program, quiet, folder, via=()):
    """Starts the program under the watcher and waits until its window has
    gone undrawn for quiet milliseconds after its first paint: the watcher,
    its file of errors, and its word on the program then (process id, window
    id, milliseconds from start to the last drawing)."""
    errors = os.path.join(folder, "errors")
    with open(errors, "w", encoding="utf-8") as stream:
        watching = spawn(session, watcher, "--settle", str(quiet), *via, program,
                         stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=stream)
    if not select.select([watching.stdout], [], [], DEADLINE)[0]:
        sys.exit(f"bench: {name}: its window did not stop drawing within {DEADLINE:g} s")
    at_rest = watching.stdout.readline().split()
    if not at_rest:
        stop(name, watching, errors)
    return watching, errors, at_rest


def timed_start(session, name, watcher, program):
    """Milliseconds from start to the first complete paint, and the peak
    resident memory in KiB, of one start."""
    with tempfile.TemporaryDirectory() as folder:
        watching, errors, at_rest = settled(session, name, watcher, program, PAINTED_MS, folder)
        watching.stdin.close()
        watching.wait(timeout=DEADLINE)
        figures = watching.stdout.read().split()
        if watching.returncode != 0 or not figures:
            stop(name, watching, errors)
        if figures[-1] != "0":
            sys.exit(f"bench: {name} ended with {figures[-1]}")
        return float(at_rest[2]), int(figures[3])


def over_slow_network(session, name, watcher, program, runs):
    """Over the network the X server shares no memory with the program, and
    the program's pictures travel in its requests.

    Each run: the milliseconds from start to the first complete paint and
    the round trips the program waited for until then; the milliseconds from
    a click on Erzeugen reaching the program to its last request in answer,
    and the round trips it waited for meanwhile; and the requests waited on,
    at start and for the click."""
    results = []
    with SlowNetwork(session.display, DELAY_MS) as network, \
            tempfile.TemporaryDirectory() as folder:
        for _ in range(runs):
            watching, errors, at_rest = settled(session, name, watcher, program, QUIET_MS,
                                                folder, via=("env", f"DISPLAY={network.display}",
                                                             "QT_XCB_NO_MITSHM=1"))
            traffic = network.connections[-1]
            started = (float(at_rest[2]), traffic.round_trips, list(traffic.waited))
            window = at_rest[1]
            # A click on the window's empty corner first: a program asks
            # about the pointer's devices on its first click. The pointer
            # moves as the clicks come, through the X server's test device.
            x, y = session.client_geometry(window)[:2]
            for place, clicked in ((EMPTY, True), (ERZEUGEN, False)):
                session.run("xdotool", "mousemove", str(x + place[0]), str(y + place[1]))
                quiet(network, traffic)
                if clicked:
                    click(session, network, traffic)
            before, waited = traffic.round_trips, len(traffic.waited)
            pressed = click(session, network, traffic)
            results.append((started[0], started[1], 1000 * (traffic.last_request - pressed),
                            traffic.round_trips - before, started[2], traffic.waited[waited:]))
            watching.stdin.close()
            watching.wait(timeout=DEADLINE)
            if watching.stdout.read().split()[-1:] != ["0"]:
                stop(name, watching, errors)
            session.run("xdotool", "mousemove", "0", "0")
    return results


def click(session, network, traffic):
    """Clicks where the pointer is and waits until the program has answered
    and gone quiet; returns when the press reached it."""
    traffic.pressed = None
    session.run("xdotool", "click", "1")
    wait_for_value(lambda: traffic.pressed, "the click to reach the program")
    quiet(network, traffic)
    return traffic.pressed


def quiet(network, traffic):
    """Waits until the client has sent nothing for QUIET_MS."""
    wait_for_value(lambda: network.now() - traffic.last_request > QUIET_MS / 1000,
                   "the program to go quiet")


def wait_for_value(condition, what):
    end = time.monotonic() + DEADLINE
    while not condition():
        if time.monotonic() > end:
            sys.exit(f"bench: timed out waiting for {what}")
        time.sleep(0.01)


def waits(opcodes, extensions):
    """The requests waited on, by name (an extension's by the extension's),
    with their counts."""
    names = dict(enumerate(CORE_REQUESTS, start=1)) | extensions
    counted = collections.Counter(names.get(opcode, str(opcode)) for opcode in opcodes)
    return ", ".join(f"{count} {name}" for name, count in counted.most_common())


def count_instructions(session, name, watcher, program):
    with tempfile.TemporaryDirectory() as folder:
        log = os.path.join(folder, "callgrind.log")
        watch(session, name, watcher, "valgrind", "--tool=callgrind", f"--log-file={log}",
              f"--callgrind-out-file={os.path.join(folder, 'out')}", program, timeout=300)
        with open(log, encoding="utf-8") as text:
            return int(re.search(r"Collected : (\d+)", text.read()).group(1))


def idle_cost(session, name, watcher, program, seconds):
    """The system calls and the X requests, each by name, that the program
    makes in the given seconds after its first complete paint."""
    with tempfile.TemporaryDirectory() as folder:
        watching, errors, at_rest = settled(session, name, watcher, program, QUIET_MS, folder)
        # strace takes in every thread of the program; the server counts the
        # requests of the client that owns the window while strace is on.
        pid, window = at_rest[0], int(at_rest[1])
        requests = RequestCount(session.display, window)
        summary = os.path.join(folder, "calls")
        tracer = spawn(session, "strace", "--follow-forks", "--summary-only",
                       f"--output={summary}", f"--attach={pid}", stderr=subprocess.PIPE)
        said = tracer.stderr.readline()
        if "attached" not in said:
            sys.exit(f"bench: strace: {said.strip() or 'ended'}")
        with requests:
            try:
                watching.wait(timeout=seconds)
            except subprocess.TimeoutExpired:
                pass
            else:
                stop(name, watching, errors)
        tracer.send_signal(signal.SIGINT)
        tracer.communicate(timeout=DEADLINE)
        watching.stdin.close()
        watching.wait(timeout=DEADLINE)
        status = watching.stdout.read().split()[-1]
        if status != "0":
            sys.exit(f"bench: {name} ended with {status}")
        with open(summary, encoding="utf-8") as text:
            return count_calls(text), requests.counted


def spawn(session, *command, **options):
    """A process of the session's, ended with it if not before."""
    process = subprocess.Popen(command, env=session.env, text=True, **options)
    session.processes.append(process)
    return process


def stop(name, watching, errors):
    """Stops the benchmark with what the watcher, and the program, said."""
    watching.wait(timeout=DEADLINE)
    with open(errors, encoding="utf-8", errors="replace") as text:
        why = text.read().strip() or f"the watcher ended with {watching.returncode}"
    sys.exit(f"bench: {name}: {why}")


def count_calls(summary):
    """The calls by name from strace's summary table."""
    calls = collections.Counter()
    for line in summary:
        fields = line.split()
        if len(fields) >= 5 and fields[0][0].isdigit() and fields[-1] != "total":
            calls[fields[-1]] = int(fields[3])
    return calls


class XConnection:
    """A bare connection to an X server, enough to ask for what RequestCount
    needs: requests go out as given, replies come back whole."""

    def __init__(self, display):
        name, protocol, host, number, _ = xconnect.get_display(display)
        self.socket = xconnect.get_socket(name, protocol, host, number)
        auth_name, auth_data = xconnect.get_auth(self.socket, name, protocol, host, number)
        order = b"l" if sys.byteorder == "little" else b"B"
        self.socket.sendall(struct.pack("=cxHHHH2x", order, 11, 0, len(auth_name),
                                        len(auth_data)) + pad(auth_name) + pad(auth_data))
        status, _, _, _, length = struct.unpack("=BBHHH", self.read(8))
        setup = self.read(4 * length)
        if status != 1:
            raise RuntimeError(f"the X server refused the connection: {setup!r}")
        self.base, self.mask = struct.unpack_from("=II", setup, 4)
        self.ids = 0

    def read(self, size):
        data = b""
        while len(data) < size:
            chunk = self.socket.recv(size - len(data))
            if not chunk:
                raise RuntimeError("the X server closed the connection")
            data += chunk
        return data

    def request(self, opcode, minor, body=b""):
        body += bytes(-len(body) % 4)
        self.socket.sendall(struct.pack("=BBH", opcode, minor, 1 + len(body) // 4) + body)

    def reply(self):
        """The next reply, header and all; an X error raises."""
        header = self.read(32)
        if header[0] == 0:
            raise RuntimeError(f"X error {header[1]} on request {header[10]}.{header[8]}")
        return header + self.read(4 * struct.unpack_from("=I", header, 4)[0])

    def sync(self):
        """Waits until the server has dealt with every request sent before."""
        self.request(GET_INPUT_FOCUS, 0)
        self.reply()

    def new_id(self):
        self.ids += 1
        return self.base | (self.ids & self.mask)

    def extension(self, name):
        """The major opcode of the server's extension of that name."""
        self.request(QUERY_EXTENSION, 0, struct.pack("=H2x", len(name)) + name.encode())
        reply = self.reply()
        if not reply[8]:
            raise RuntimeError(f"the X server has no {name} extension")
        return reply[9]

    def extensions(self):
        """The server's extensions' names by major opcode."""
        self.request(LIST_EXTENSIONS, 0)
        reply = self.reply()
        names, at = [], 32
        for _ in range(reply[1]):
            names.append(reply[at + 1:at + 1 + reply[at]].decode())
            at += 1 + reply[at]
        return {self.extension(name): name for name in names}

    def close(self):
        self.socket.close()


def pad(data):
    """The data as the X protocol sends it: to a whole number of 4 bytes."""
    data = data.encode() if isinstance(data, str) else data
    return data + bytes(-len(data) % 4)


class RequestCount:
    """Counts the requests an X client makes, by name, as the server itself
    reports them through its RECORD extension: from when the count is entered
    to when it is left. The client is named by any of its resources."""

    def __init__(self, display, resource):
        self.counted = collections.Counter()
        self.control = XConnection(display)
        self.major = self.control.extension("RECORD")
        self.control.request(self.major, RECORD_QUERY_VERSION, struct.pack("=HH", 1, 13))
        self.control.reply()
        self.context = self.control.new_id()
        # Every core request, every extension's requests, nothing else.
        requests = struct.pack("=BB2xBBHH6x8x", 1, 127, 128, 255, 0, 0xFFFF)
        self.control.request(self.major, RECORD_CREATE_CONTEXT,
                             struct.pack("=IB3xIII", self.context, 0, 1, 1, resource) + requests)
        self.control.sync()
        self.names = dict(enumerate(CORE_REQUESTS, start=1))
        self.names[NO_OPERATION] = "NoOperation"
        self.extensions = self.control.extensions()
        self.data = XConnection(display)
        self.started = threading.Event()
        self.failure = None
        self.reader = threading.Thread(target=self.read, daemon=True)

    def __enter__(self):
        self.data.request(self.major, RECORD_ENABLE_CONTEXT, struct.pack("=I", self.context))
        self.reader.start()
        if not self.started.wait(DEADLINE):
            raise TimeoutError("timed out waiting for the X server to record")
        if self.failure:
            raise self.failure
        return self

    def __exit__(self, *_):
        self.control.request(self.major, RECORD_DISABLE_CONTEXT, struct.pack("=I", self.context))
        self.control.sync()
        self.reader.join(DEADLINE)
        if self.failure:
            raise self.failure
        self.control.request(self.major, RECORD_FREE_CONTEXT, struct.pack("=I", self.context))
        self.control.sync()
        self.control.close()
        self.data.close()

    def read(self):
        """Takes the server's reports until it says the recording is over."""
        try:
            self.take_reports()
        except Exception as failure:  # noqa: BLE001 -- raised again where it is waited for
            self.failure = failure
            self.started.set()

    def take_reports(self):
        while True:
            reply = self.data.reply()
            category, swapped = reply[1], reply[9]
            if category == RECORD_START_OF_DATA:
                self.started.set()
            elif category == RECORD_FROM_CLIENT:
                self.count(reply[32:], swapped)
            elif category == RECORD_END_OF_DATA:
                return

    def count(self, requests, swapped):
        """Counts the whole requests in the data, each with its length."""
        order = "<" if (sys.byteorder == "little") != bool(swapped) else ">"
        at = 0
        while at + 4 <= len(requests):
            opcode, minor, length = struct.unpack_from(order + "BBH", requests, at)
            if length == 0:  # a big request: the length follows
                length = struct.unpack_from(order + "I", requests, at + 4)[0]
            name = self.names.get(opcode) or f"{self.extensions.get(opcode, opcode)} {minor}"
            self.counted[name] += 1
            at += 4 * max(length, 1)


# The X protocol's own numbers.
GET_INPUT_FOCUS = 43
QUERY_EXTENSION = 98
LIST_EXTENSIONS = 99
NO_OPERATION = 127
CORE_REQUESTS = """
CreateWindow ChangeWindowAttributes GetWindowAttributes DestroyWindow DestroySubwindows
ChangeSaveSet ReparentWindow MapWindow MapSubwindows UnmapWindow UnmapSubwindows
ConfigureWindow CirculateWindow GetGeometry QueryTree InternAtom GetAtomName
ChangeProperty DeleteProperty GetProperty ListProperties SetSelectionOwner
GetSelectionOwner ConvertSelection SendEvent GrabPointer UngrabPointer GrabButton
UngrabButton ChangeActivePointerGrab GrabKeyboard UngrabKeyboard GrabKey UngrabKey
AllowEvents GrabServer UngrabServer QueryPointer GetMotionEvents TranslateCoords
WarpPointer SetInputFocus GetInputFocus QueryKeymap OpenFont CloseFont QueryFont
QueryTextExtents ListFonts ListFontsWithInfo SetFontPath GetFontPath CreatePixmap
FreePixmap CreateGC ChangeGC CopyGC SetDashes SetClipRectangles FreeGC ClearArea CopyArea
CopyPlane PolyPoint PolyLine PolySegment PolyRectangle PolyArc FillPoly PolyFillRectangle
PolyFillArc PutImage GetImage PolyText8 PolyText16 ImageText8 ImageText16 CreateColormap
FreeColormap CopyColormapAndFree InstallColormap UninstallColormap ListInstalledColormaps
AllocColor AllocNamedColor AllocColorCells AllocColorPlanes FreeColors StoreColors
StoreNamedColor QueryColors LookupColor CreateCursor CreateGlyphCursor FreeCursor
RecolorCursor QueryBestSize QueryExtension ListExtensions ChangeKeyboardMapping
GetKeyboardMapping ChangeKeyboardControl GetKeyboardControl Bell ChangePointerControl
GetPointerControl SetScreenSaver GetScreenSaver ChangeHosts ListHosts SetAccessControl
SetCloseDownMode KillClient RotateProperties ForceScreenSaver SetPointerMapping
GetPointerMapping SetModifierMapping GetModifierMapping
""".split()
RECORD_QUERY_VERSION = 0
RECORD_CREATE_CONTEXT = 1
RECORD_ENABLE_CONTEXT = 5
RECORD_DISABLE_CONTEXT = 6
RECORD_FREE_CONTEXT = 7
RECORD_FROM_CLIENT = 1
RECORD_START_OF_DATA = 4
RECORD_END_OF_DATA = 5


if __name__ == "__main__":
    main()
