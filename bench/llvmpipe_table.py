#!/usr/bin/env python3
"""Prints the Markdown rows of the frame-rate comparison with Mesa llvmpipe.

usage: llvmpipe_table.py OSTREVAN-BENCH HARNESS-DIR CPUS-2 CPUS-4 [--rounds N] [--frames N]
       [--warmup N] [--objects LIST] [--modes LIST]

HARNESS-DIR holds lpbench, mkteapot, mksphere.py and teapot4096.3ds, with the tea set's
teapot.txt in HARNESS-DIR/../../data/teaset. CPUS-2 and CPUS-4 are the processors of the two
core sets (taskset lists, e.g. 12-13 and 10-13); each program runs pinned to a set with as many
threads as it has processors (--threads N, LP_NUM_THREADS=N).

The objects (--objects, default all): teapot (4096 triangles), teapot31k (the same patches on a
finer grid, 30976), sphere65k (65024) and sphere1m (1048576), made into a temporary folder. The
modes (--modes, default all) and the shading model each is compared with: flat = 1,
gouraud = 2, phong = 15, texture = 5, wire = 13. Every object is drawn at ostrevan-bench's
default screen (its rows name no screen), the spheres also at 3840 x 2160. lpbench draws into a
viewport of the size ostrevan-bench reports at that screen, with the zoom that gives the object
the same size: ostrevan shows one object unit as VH / 2 pixels, lpbench as zoom * min(W, H) / 2.

Each round measures every cell with both programs one after the other, the order alternating
between rounds; a cell's figures are the medians of its rounds' frames per second, and the ratio
is ostrevan's median over llvmpipe's. Every single measurement goes to standard error as it
comes; the table goes to standard output.
"""
import argparse
import os
import re
import statistics
import subprocess
import sys
import tempfile

from bench_common import cpu_list

MODELS = {"flat": 1, "gouraud": 2, "phong": 15, "texture": 5, "wire": 13}
GOALS = {"flat": 3.0, "gouraud": 2.5, "phong": 2.0, "texture": 3.0, "wire": 3.0}
# Each object and the name its rows show.
OBJECTS = {"teapot": "teapot", "teapot31k": "teapot", "sphere65k": "sphere", "sphere1m": "sphere"}
LARGE_SCREEN = "3840x2160"


def word_list(text, allowed, what):
    items = text.split(",")
    for item in items:
        if item not in allowed:
            sys.exit("llvmpipe_table.py: unknown %s '%s' (one of %s)" % (what, item, ", ".join(allowed)))
    return items


def run(command, env=None):
    result = subprocess.run(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if result.returncode != 0:
        sys.exit("llvmpipe_table.py: failed (%d): %s\n%s" % (result.returncode, " ".join(command), result.stderr))
    return result.stdout


def field(text, pattern, command):
    match = re.search(pattern, text, re.MULTILINE)
    if not match:
        sys.exit("llvmpipe_table.py: no '%s' in the output of %s:\n%s" % (pattern, " ".join(command), text))
    return match.group(1)


def make_objects(harness, names, folder):
    """Path of each object named, made in folder where it is not in the harness."""
    paths = {"teapot": os.path.join(harness, "teapot4096.3ds")}
    teapot_data = os.path.normpath(os.path.join(harness, "..", "..", "data", "teaset", "teapot.txt"))
    if "teapot31k" in names:
        if not os.path.isfile(teapot_data):
            sys.exit("llvmpipe_table.py: no tea set patches at %s" % teapot_data)
        paths["teapot31k"] = os.path.join(folder, "teapot31k.3ds")
        run([os.path.join(harness, "mkteapot"), teapot_data, paths["teapot31k"], "23"])
    for name, args in (("sphere65k", ["127", "256", "1"]), ("sphere1m", ["512", "1024", "17"])):
        if name in names:
            paths[name] = os.path.join(folder, name + ".3ds")
            run([sys.executable, os.path.join(harness, "mksphere.py")] + args + [paths[name]])
    for name in names:
        if not os.path.isfile(paths[name]):
            sys.exit("llvmpipe_table.py: %s is missing" % paths[name])
    return paths


def lpbench_view(bench, obj, screen):
    """lpbench's --size and --zoom for ostrevan-bench's viewport at screen (None: its default)."""
    command = [bench, "--frames", "1", "--warmup", "0", "--models", "1", obj]
    if screen:
        command[1:1] = ["--screen", screen]
    width, height = map(int, field(run(command), r"viewport (\d+x\d+)", command).split("x"))
    return "%dx%d" % (width, height), "%.6f" % (height / min(width, height))


def measure_lpbench(args, harness, cpus, obj, mode, view):
    threads = str(len(cpu_list(cpus)))
    command = ["taskset", "-c", cpus, os.path.join(harness, "lpbench"), obj, "--mode", mode, "--size", view[0],
               "--zoom", view[1], "--frames", str(args.frames), "--warmup", str(args.warmup)]
    out = run(command, dict(os.environ, LP_NUM_THREADS=threads))
    running = field(out, r"rasterizer threads running: (\d+)", command)
    if running != threads:
        sys.exit("llvmpipe_table.py: llvmpipe ran %s rasterizer threads, not %s" % (running, threads))
    return float(field(out, r"^mode .* fps ([\d.]+)", command))


def measure_ostrevan(args, cpus, obj, mode, screen):
    threads = str(len(cpu_list(cpus)))
    command = ["taskset", "-c", cpus, args.bench, "--threads", threads, "--frames", str(args.frames), "--warmup",
               str(args.warmup), "--models", str(MODELS[mode]), obj]
    if screen:
        command[-1:-1] = ["--screen", screen]
    out = run(command)
    if field(out, r" threads (\d+) ", command) != threads:
        sys.exit("llvmpipe_table.py: ostrevan-bench did not run %s threads" % threads)
    return float(field(out, r"^model .* fps ([\d.]+)", command)), int(field(out, r"^model .* triangles (\d+)", command))


def shown_fps(value):
    return "%.0f" % value if value >= 10 else "%.1f" % value


def goal(obj, mode, cores):
    return 2.5 if obj == "teapot" and mode == "phong" and cores == 4 else GOALS[mode]


def main():
    parser = argparse.ArgumentParser(description="The frame-rate table against Mesa llvmpipe, in Markdown.")
    parser.add_argument("bench", help="ostrevan-bench")
    parser.add_argument("harness", help="the llvmpipe harness folder (lpbench, mkteapot, mksphere.py)")
    parser.add_argument("cpus2", help="the processors of the 2-core set, e.g. 12-13")
    parser.add_argument("cpus4", help="the processors of the 4-core set, e.g. 10-13")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--frames", type=int, default=200)
    parser.add_argument("--warmup", type=int, default=20)
    parser.add_argument("--objects", default=",".join(OBJECTS))
    parser.add_argument("--modes", default=",".join(MODELS))
    args = parser.parse_args()
    if args.rounds < 1 or args.frames < 1 or args.warmup < 0:
        sys.exit("llvmpipe_table.py: --rounds and --frames must be at least 1, --warmup at least 0")
    objects = word_list(args.objects, list(OBJECTS), "object")
    modes = word_list(args.modes, list(MODELS), "mode")
    sets = [args.cpus2, args.cpus4]
    for cpus in sets:
        cpu_list(cpus)
    for program in (args.bench, os.path.join(args.harness, "lpbench")):
        if not os.access(program, os.X_OK):
            sys.exit("llvmpipe_table.py: %s is not an executable" % program)

    with tempfile.TemporaryDirectory() as folder:
        paths = make_objects(args.harness, objects, folder)
        screens = [None, LARGE_SCREEN]
        views = {screen: lpbench_view(args.bench, paths[objects[0]], screen) for screen in screens}
        for screen in screens:
            print("screen %s: ostrevan's viewport %s, lpbench --size %s --zoom %s" % (
                screen or "default", views[screen][0], *views[screen]), file=sys.stderr)
        cells = [(cpus, obj, screen, mode) for cpus in sets for obj in objects for screen in screens
                 if screen is None or OBJECTS[obj] == "sphere" for mode in modes]
        fps = {cell: ([], []) for cell in cells}  # llvmpipe's and ostrevan's, a figure a round
        triangles = {}
        for r in range(args.rounds):
            for cell in cells:
                cpus, obj, screen, mode = cell
                order = ["lp", "os"] if r % 2 == 0 else ["os", "lp"]
                for program in order:
                    if program == "lp":
                        fps[cell][0].append(measure_lpbench(args, args.harness, cpus, paths[obj], mode, views[screen]))
                    else:
                        value, triangles[obj] = measure_ostrevan(args, cpus, paths[obj], mode, screen)
                        fps[cell][1].append(value)
                print("round %d cpus %s %s %s %s: llvmpipe %.1f ostrevan %.1f fps" % (
                    r + 1, cpus, obj, screen or "default", mode, fps[cell][0][-1], fps[cell][1][-1]),
                    file=sys.stderr, flush=True)

    counts = [len(cpu_list(cpus)) for cpus in sets]
    print("| mesh (triangles) | mode | goal | %d cores: llvmpipe / ostrevan fps | ostrevan / llvmpipe "
          "| %d cores: llvmpipe / ostrevan fps | ostrevan / llvmpipe |" % tuple(counts))
    print("|---|---|---:|---|---:|---|---:|")
    for screen in screens:
        for obj in objects:
            if screen and OBJECTS[obj] != "sphere":
                continue
            for mode in modes:
                goals = [goal(obj, mode, n) for n in counts]
                text = "%gx" % goals[0] if goals[0] == goals[1] else "%gx (%d cores %gx)" % (goals[0], counts[1], goals[1])
                where = " at " + screen.replace("x", " x ") if screen else ""
                row = "| %s (%d)%s | %s | %s |" % (OBJECTS[obj], triangles[obj], where, mode, text)
                for cpus, target in zip(sets, goals):
                    lp, os_fps = (statistics.median(v) for v in fps[(cpus, obj, screen, mode)])
                    ratio = os_fps / lp
                    row += " %s / %s | %.2f%s |" % (shown_fps(lp), shown_fps(os_fps), ratio,
                                                    " (short)" if ratio < target else "")
                print(row)


main()
