#!/usr/bin/env python3
"""Times `ostrevan --output` against Debian's `f3d --output` at 512 x 512, side by side.

usage: picture_vs_f3d.py OSTREVAN CPUS ROUNDS FILE...

Both programs run pinned with taskset to CPUS (e.g. 0-3) with as many threads (--threads N,
LP_NUM_THREADS=N); f3d draws through Mesa llvmpipe into one Xvfb server started here and left
running for the whole measurement, so its start is not counted. Each round times every file
with both programs, the order alternating between rounds; the whole run of each command is
timed (start-up, open, one frame, the PNG). Prints the median and the range of each.
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

from bench_common import cpu_list, timed


def main():
    if len(sys.argv) < 5 or not sys.argv[3].isdigit():
        sys.exit(__doc__)
    ostrevan, cpus, rounds, files = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4:]
    threads = str(len(cpu_list(cpus)))
    display = ":%d" % (90 + os.getpid() % 100)
    xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(1.5)
    env_f3d = dict(os.environ, DISPLAY=display, LP_NUM_THREADS=threads, LIBGL_ALWAYS_SOFTWARE="1")
    env_ost = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
    times = {(f, p): [] for f in files for p in ("ostrevan", "f3d")}
    try:
        with tempfile.TemporaryDirectory() as out:
            for r in range(rounds):
                for f in files:
                    runs = [("ostrevan", ["taskset", "-c", cpus, ostrevan, "--threads", threads, "--output",
                                          out + "/o.png", "--size", "512x512", f], env_ost),
                            ("f3d", ["taskset", "-c", cpus, "f3d", "--output", out + "/f.png",
                                     "--resolution", "512,512", f], env_f3d)]
                    if r % 2:
                        runs.reverse()
                    for name, command, env in runs:
                        times[(f, name)].append(timed(command, env))
    finally:
        xvfb.terminate()
        xvfb.wait()
    print("cpus %s threads %s rounds %d" % (cpus, threads, rounds))
    for f in files:
        o, g = times[(f, "ostrevan")], times[(f, "f3d")]
        print("%-12s ostrevan %.3f s (%.3f..%.3f)  f3d %.3f s (%.3f..%.3f)  ratio %.2f" % (
            os.path.basename(f), statistics.median(o), min(o), max(o), statistics.median(g), min(g), max(g),
            statistics.median(o) / statistics.median(g)))


main()
