#!/usr/bin/env python3
"""The basis-waveform fits of a log by scipy.optimize.nnls, for comparison.

Reads the problem file the benchmark writes (points, rows, columns as 32-bit
integers, then the basis column by column and every waveform, as doubles),
fits every waveform once and prints the CPU and wall seconds of the fits
(interpreter start and reading excluded)."""
import sys
import time

import numpy as np
from scipy.optimize import nnls

with open(sys.argv[1], "rb") as f:
    points, rows, cols = (int(v) for v in np.fromfile(f, dtype="<i4", count=3))
    basis = np.fromfile(f, dtype="<f8", count=rows * cols).reshape(cols, rows).T.copy()
    waves = np.fromfile(f, dtype="<f8", count=points * rows).reshape(points, rows)
cpu, wall = time.process_time(), time.perf_counter()
for y in waves:
    nnls(basis, y)
print(time.process_time() - cpu, time.perf_counter() - wall)
