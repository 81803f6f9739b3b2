#!/usr/bin/env python3
"""Writes the string-pot check's example recording, data/lib/pot.csv.

The file is synthetic: no recording of a real pot came with the program, so
this script makes the curve an operator should expect from a sound pot that
is lowered slowly by hand for 30 seconds: 300 points at 0.1 s (0.0 to 29.9 s),
"time,volts" per line with CR LF, the voltage a smooth ramp from 0.50 V up to
4.50 V that starts and ends gently (no spikes, no flat spots).

Run from the repository root: python3 tools/pot_example/make_pot_csv.py
(or give the output path as the one argument).
"""
import sys

POINTS = 300
INTERVAL = 0.1
V_START = 0.5
V_END = 4.5


def volts(i):
    # Smoothstep between the first and last point: slope 0 at both ends.
    u = i / (POINTS - 1)
    s = u * u * (3.0 - 2.0 * u)
    return V_START + (V_END - V_START) * s


def main():
    path = sys.argv[1] if len(sys.argv) > 1 else "data/lib/pot.csv"
    with open(path, "w", newline="") as out:
        for i in range(POINTS):
            out.write("%.1f,%.3f\r\n" % (i * INTERVAL, volts(i)))


if __name__ == "__main__":
    main()
