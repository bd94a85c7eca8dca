"""Kalvero's start against the bare Qt floor, pair by pair in one run.

For each program: start to first drawn (median and spread over the runs),
peak resident memory, and user-space instructions counted by callgrind for
one whole start, first paint and close; the ratios Kalvero / baseline last.

    python3 bench/bench.py BUILD_DIR [--runs N]
"""

import argparse
import os
import re
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "desktop"))
from xsession import DEADLINE, XSession  # noqa: E402


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build", help="a build folder, such as build/default")
    parser.add_argument("--runs", type=int, default=21, help="timed starts of each program")
    options = parser.parse_args()

    build = os.path.abspath(options.build)
    watcher = os.path.join(build, "bench", "kalvero-watcher")
    programs = {"Kalvero": os.path.join(build, "Kalvero"),
                "baseline": os.path.join(build, "bench", "kalvero-baseline")}

    # No window manager: the watcher closes the window as one would. One idle
    # client stays connected so that the server never resets between starts.
    with XSession(window_manager=False) as session:
        session.spawn("xprop", "-root", "-spy", stdout=subprocess.DEVNULL,
                      stderr=subprocess.DEVNULL)
        starts = {name: [] for name in programs}
        memory = {name: [] for name in programs}
        for _ in range(options.runs):
            for name, program in programs.items():
                mapped, drawn, ended, peak, status = watch(session, name, watcher, program)
                if status != "0":
                    sys.exit(f"bench: {name} ended with {status}")
                starts[name].append(float(drawn))
                memory[name].append(int(peak))
        instructions = {name: count_instructions(session, name, watcher, program)
                        for name, program in programs.items()}

    print(f"{'':10} {'start to drawn, ms':>24} {'peak memory':>12} {'instructions':>14}")
    print(f"{'':10} {'median':>10} {'spread':>13} {'KiB':>12} {'(callgrind)':>14}")
    for name in programs:
        times = starts[name]
        print(f"{name:10} {statistics.median(times):10.1f} "
              f"{min(times):6.1f}–{max(times):6.1f} {statistics.median(memory[name]):12.0f} "
              f"{instructions[name]:14,}")
    ratio = lambda values: values["Kalvero"] / values["baseline"]
    print(f"{'ratio':10} {ratio({n: statistics.median(t) for n, t in starts.items()}):10.3f} "
          f"{'':13} {ratio({n: statistics.median(m) for n, m in memory.items()}):12.3f} "
          f"{ratio(instructions):14.3f}")
    print(f"({options.runs} starts of each, taken in turn)")


def watch(session, name, watcher, *command, timeout=DEADLINE):
    """The watcher's figures for one start; when the program fails to show
    its window, the benchmark stops with the watcher's word for it."""
    result = subprocess.run([watcher, *command], env=session.env, stdin=subprocess.DEVNULL,
                            capture_output=True, text=True, timeout=timeout)
    if result.returncode != 0:
        why = result.stderr.strip() or f"the watcher ended with {result.returncode}"
        sys.exit(f"bench: {name}: {why}")
    return result.stdout.split()


def count_instructions(session, name, watcher, program):
    with tempfile.TemporaryDirectory() as folder:
        log = os.path.join(folder, "callgrind.log")
        watch(session, name, watcher, "valgrind", "--tool=callgrind", f"--log-file={log}",
              f"--callgrind-out-file={os.path.join(folder, 'out')}", program, timeout=300)
        with open(log, encoding="utf-8") as text:
            return int(re.search(r"Collected : (\d+)", text.read()).group(1))


if __name__ == "__main__":
    main()
