#!/usr/bin/env python3
"""Times whole processes in interleaved rounds, so that other work on the
machine falls on every command alike: each round runs every command once, in
turn, after warm-up rounds. Prints the median and minimum wall time and the
median CPU time (user + system of the process and its threads) of each, and
their ratios to the first command.

  interleave.py RUNS WARMUP NAME CMD... [-- NAME CMD...]..."""
import os
import resource
import statistics
import subprocess
import sys
import time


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
    return wall, cpu


def main():
    runs, warmup, commands = parse(sys.argv[1:])
    walls = {name: [] for name, _ in commands}
    cpus = {name: [] for name, _ in commands}
    for r in range(warmup + runs):
        for name, cmd in commands:
            wall, cpu = once(cmd)
            if r >= warmup:
                walls[name].append(wall)
                cpus[name].append(cpu)
    first = commands[0][0]
    w0, c0 = statistics.median(walls[first]), statistics.median(cpus[first])
    for name, _ in commands:
        w, c = statistics.median(walls[name]), statistics.median(cpus[name])
        print(f"  {name:<22} wall median {w * 1000:7.1f} ms  min {min(walls[name]) * 1000:7.1f} ms  "
              f"{w / w0:5.2f} x {first};  CPU median {c * 1000:7.1f} ms  {c / c0 if c0 > 0 else float('nan'):5.2f} x {first}")


if __name__ == "__main__":
    os.nice(0)
    main()
