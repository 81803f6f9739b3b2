#!/usr/bin/env python3
"""The catalogue statistics' recount, in Python, for comparison.

Reads every "*.lif.log" catalogue of the folder (Windows-1252 INI text, one
section per log; of a name given twice the first section counts, of a key
given twice the first line), keeps the logs that pass the filters (emulations
left out; modes ZANTO, Dravlin, Color; with a date range, the start date in
month/day/year order within it) and sums their maximum depths over all logs
and over those deeper than the refusal depth. Prints the CPU and wall seconds
of the work (interpreter start excluded), then the counts and totals.

Arguments: folder, refusal depth, lower date or "-", upper date or "-"."""
import os
import sys
import time

MODES = ("ZANTO", "Dravlin", "Color")


def iso_of(text):
    date = text.strip().split(" ")[0]
    month, day, year = date.split("/")
    return "%04d-%02d-%02d" % (int(year), int(month), int(day))


def main():
    folder, refusal = sys.argv[1], float(sys.argv[2])
    low = None if sys.argv[3] == "-" else sys.argv[3]
    high = None if sys.argv[4] == "-" else sys.argv[4]
    cpu, wall = time.process_time(), time.perf_counter()
    tallies = [[0, 0.0, 999999.0, 0.0], [0, 0.0, 999999.0, 0.0]]
    names = sorted(n for n in os.listdir(folder) if n.endswith(".lif.log"))
    for name in names:
        month = name[:-8][-7:].replace("_", "-") + "-00"
        if (low and month[:7] < low[:7]) or (high and month[:7] > high[:7]):
            continue
        with open(os.path.join(folder, name), "rb") as f:
            text = f.read().decode("cp1252")
        sections = {}
        current = None
        for line in text.split("\n"):
            line = line.rstrip("\r").strip(" \t")
            if not line or line[0] == ";":
                continue
            if line[0] == "[":
                close = line.find("]")
                key = line[1:close if close >= 0 else None].strip(" \t").lower()
                if key in sections:
                    current = None
                else:
                    current = sections[key] = {}
                continue
            eq = line.find("=")
            if eq < 0 or current is None:
                continue
            current.setdefault(line[:eq].strip(" \t").lower(), line[eq + 1:].strip(" \t"))
        for keys in sections.values():
            if low or high:
                iso = iso_of(keys.get("time_start", ""))
                if (low and iso < low) or (high and iso > high):
                    continue
            if keys.get("emulate", "").lower() == "true":
                continue
            if keys.get("mode", "") not in MODES:
                continue
            depth = float(keys.get("depth_max_ft", ""))
            for n, tally in enumerate(tallies):
                if n == 1 and not depth > refusal:
                    continue
                tally[0] += 1
                tally[1] += depth
                tally[2] = min(tally[2], depth)
                tally[3] = max(tally[3], depth)
    print(time.process_time() - cpu, time.perf_counter() - wall)
    print(tallies)


main()
