#!/usr/bin/env python3
"""Writes data/lib/Classify blank.bmp: the background of the classification chart.

668 x 668 pixels (the chart's 10000 x 10000 units at 15 twips a pixel), white
with a light grey 10 x 10 grid, one cell per unit of the chart's X and Y
(-5 to 5). Stored as a two-colour bitmap so the file stays small (about 56 kB).

Usage: make_classify_blank.py [output path]
"""
import os
import struct
import sys

SIZE = 668
CELLS = 10
WHITE = (0xFF, 0xFF, 0xFF)
GRID = (0xD8, 0xD8, 0xD8)


def grid_positions():
    # Lines at every 1000 chart units; the last one on the final pixel.
    return {min(SIZE - 1, round(k * SIZE / CELLS)) for k in range(CELLS + 1)}


def build():
    lines = grid_positions()
    row_bytes = ((SIZE + 31) // 32) * 4
    rows = []
    for y in range(SIZE):
        bits = bytearray(row_bytes)
        full = y in lines
        for x in range(SIZE):
            if full or x in lines:
                bits[x >> 3] |= 0x80 >> (x & 7)  # palette entry 1: grid
        rows.append(bytes(bits))
    pixels = b"".join(reversed(rows))  # bottom-up
    palette = bytes((WHITE[2], WHITE[1], WHITE[0], 0, GRID[2], GRID[1], GRID[0], 0))
    offset = 14 + 40 + len(palette)
    header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE, 1, 1, 0, len(pixels), 3780, 3780, 2, 2)
    return header + info + palette + pixels


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    default = os.path.join(here, "..", "..", "data", "lib", "Classify blank.bmp")
    out = sys.argv[1] if len(sys.argv) > 1 else default
    with open(out, "wb") as f:
        f.write(build())


if __name__ == "__main__":
    main()
