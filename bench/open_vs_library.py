#!/usr/bin/env python3
"""Times opening a mesh file against the import library's own read of it.

usage: open_vs_library.py OSTREVAN LIBRARY-READ CPUS ROUNDS FILE...

For each file, each round times two whole processes pinned with taskset to CPUS: LIBRARY-READ
(build/release/ostrevan-library-read: Assimp's ReadFile with the importer's steps, nothing else)
and `OSTREVAN --headless --threads N FILE` (start-up, the open with its worker process, one
frame and quit), N the number of CPUS; the order alternates between rounds. Prints the median
and the range of each, the goal of 1.5 times the library's median plus 0.1 s, and whether the
open's median meets it.
"""
import os
import statistics
import sys

from bench_common import cpu_list, timed


def main():
    if len(sys.argv) < 6:
        sys.exit(__doc__)
    ostrevan, library, cpus, rounds, files = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), sys.argv[5:]
    threads = str(len(cpu_list(cpus)))
    times = {(f, p): [] for f in files for p in ("library", "open")}
    for r in range(rounds):
        for f in files:
            runs = [("library", ["taskset", "-c", cpus, library, f]),
                    ("open", ["taskset", "-c", cpus, ostrevan, "--headless", "--threads", threads, f])]
            if r % 2:
                runs.reverse()
            for name, command in runs:
                times[(f, name)].append(timed(command))
    print("cpus %s threads %s rounds %d" % (cpus, threads, rounds))
    for f in files:
        lib, ours = times[(f, "library")], times[(f, "open")]
        goal = 1.5 * statistics.median(lib) + 0.1
        print("%-12s library %.3f s (%.3f..%.3f)  goal %.3f  open %.3f s (%.3f..%.3f)  %s" % (
            os.path.basename(f), statistics.median(lib), min(lib), max(lib), goal,
            statistics.median(ours), min(ours), max(ours), "met" if statistics.median(ours) <= goal else "short"))


main()
