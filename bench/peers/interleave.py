#!/usr/bin/env python3
"""Times whole processes in interleaved rounds, so that other work on the
machine falls on every command alike: each round runs every command once, in
turn, after warm-up rounds. Prints the median and minimum wall time, the
median CPU time (user + system of the process and its threads) and the median
count of page faults of each, and their ratios to the first command.

A command named "NAME start-up" is the start-up of the command NAME (a run of
the same program that ends at once): NAME's figures are then also given less
its start-up, beside the first command's less its own.

  interleave.py RUNS WARMUP NAME CMD... [-- NAME CMD...]..."""
import os
import resource
import statistics
import subprocess
import sys
import time

START_UP = " start-up"


def parse(argv):
    runs, warmup = int(argv[0]), int(argv[1])
    commands, current = [], []
    for a in argv[2:] + ["--"]:
        if a == "--":
            if current:
                commands.append((current[0], current[1:]))
            current = []
        else:
            current.append(a)
    return runs, warmup, commands


def once(cmd):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    subprocess.run(cmd, stdout=subprocess.DEVNULL, check=True)
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    faults = (after.ru_minflt - before.ru_minflt) + (after.ru_majflt - before.ru_majflt)
    return wall, cpu, faults


def ratio(a, b):
    return a / b if b > 0 else float("nan")


def times(a, b):
    # A ratio of two differences means nothing where either is lost in the noise.
    return f"{a / b:.2f} x" if a > 0 and b > 0 else "no ratio (within the noise)"


def main():
    runs, warmup, commands = parse(sys.argv[1:])
    walls = {name: [] for name, _ in commands}
    cpus = {name: [] for name, _ in commands}
    faults = {name: [] for name, _ in commands}
    for r in range(warmup + runs):
        for name, cmd in commands:
            wall, cpu, flt = once(cmd)
            if r >= warmup:
                walls[name].append(wall)
                cpus[name].append(cpu)
                faults[name].append(flt)
    med = {name: (statistics.median(walls[name]), statistics.median(cpus[name])) for name, _ in commands}
    first = commands[0][0]
    w0, c0 = med[first]
    for name, _ in commands:
        w, c = med[name]
        print(f"  {name:<22} wall median {w * 1000:7.1f} ms  min {min(walls[name]) * 1000:7.1f} ms  "
              f"{ratio(w, w0):5.2f} x {first};  CPU median {c * 1000:7.1f} ms  {ratio(c, c0):5.2f} x {first};  "
              f"page faults {statistics.median(faults[name]):6.0f}")
    if first + START_UP not in med:
        return
    fw, fc = w0 - med[first + START_UP][0], c0 - med[first + START_UP][1]
    for name, _ in commands:
        if name == first or name.endswith(START_UP) or name + START_UP not in med:
            continue
        w, c = med[name][0] - med[name + START_UP][0], med[name][1] - med[name + START_UP][1]
        print(f"  less start-up: {name} wall {w * 1000:.1f} ms, CPU {c * 1000:.1f} ms; {first} wall "
              f"{fw * 1000:.1f} ms, CPU {fc * 1000:.1f} ms: {times(w, fw)} (wall), {times(c, fc)} (CPU)")


if __name__ == "__main__":
    os.nice(0)
    main()
