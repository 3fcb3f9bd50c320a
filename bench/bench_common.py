"""What the timing scripts of bench/ share: processor lists and timed runs."""
import os
import re
import subprocess
import sys
import time


def cpu_list(spec):
    """The processors of a taskset list such as 0-3 or 4,6; exits on a malformed list or on
    processors this process may not use."""
    cpus = set()
    for part in spec.split(","):
        match = re.fullmatch(r"(\d+)(?:-(\d+))?", part)
        if not match or int(match.group(2) or match.group(1)) < int(match.group(1)):
            sys.exit("%s: bad processor list '%s' (expected e.g. 10-13 or 4,6)" % (os.path.basename(sys.argv[0]), spec))
        cpus.update(range(int(match.group(1)), int(match.group(2) or match.group(1)) + 1))
    usable = os.sched_getaffinity(0)
    if not cpus <= usable:
        sys.exit("%s: processors %s of '%s' are not usable here" % (os.path.basename(sys.argv[0]), sorted(cpus - usable), spec))
    return cpus


def timed(command, env=None):
    """The wall-clock seconds that command takes; exits with its standard error if it fails."""
    start = time.perf_counter()
    result = subprocess.run(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    elapsed = time.perf_counter() - start
    if result.returncode != 0:
        sys.exit("failed: %s\n%s" % (" ".join(command), result.stderr.decode(errors="replace")))
    return elapsed
