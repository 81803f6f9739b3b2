#!/usr/bin/env python3
"""The log summary's reading, in Python, for comparison.

For every raw log named in the list file, reads its header up to the line
that ends the text part and takes the keys the summary shows; writes the
rows as a tab-separated table and prints the CPU and wall seconds of the work
(interpreter start excluded)."""
import sys
import time

KEYS = [("INFO", "time_start"), ("GPS", "latitude"), ("GPS", "longitude"), ("GPS", "altitude_ft"),
        ("STATS", "depth_max_ft"), ("STATS", "signal_maxvalue"), ("STATS", "signal_maxdepth_ft"),
        ("STATS", "re_area"), ("STATS", "background_area"), ("DATA", "blank")]

cpu, wall = time.process_time(), time.perf_counter()
rows = []
with open(sys.argv[1], encoding="utf-8") as listing:
    paths = [line.rstrip("\r\n") for line in listing if line.strip()]
for path in paths:
    values = {}
    section = ""
    with open(path, "rb") as f:
        for raw in f:
            line = raw.decode("cp1252").strip()
            if line.startswith("["):
                section = line[1:line.find("]")].upper()
                continue
            key, sep, value = line.partition("=")
            if not sep:
                continue
            key = key.strip()
            if key.upper() == "DATA" and value.strip() == "Binary Appended":  # the end of the text part
                break
            values.setdefault((section, key.lower()), value.strip())
    rows.append("\t".join([path] + [values.get(k, "") for k in KEYS]))
with open(sys.argv[2], "w", encoding="cp1252", newline="\r\n") as out:
    out.write("\n".join(rows) + "\n")
print(time.process_time() - cpu, time.perf_counter() - wall)
