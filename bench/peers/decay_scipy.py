#!/usr/bin/env python3
"""The decay fits of the channel stretches of a set of waveforms by
scipy.optimize.curve_fit, for comparison: the same model (A exp(-t / tau),
t from 0 at the first sample of the stretch), the same stretches and the same
start values (A from the first sample, tau 5 ns) as the program's fitter.

Reads the file the benchmark writes (the number of stretches as a 32-bit
integer, then per stretch its length as a 32-bit integer, the start amplitude,
the sample interval in ns and the samples, as doubles), fits every stretch once
and prints the CPU and wall seconds of the fits (interpreter start and reading
excluded) and the number of fits that failed.

With "--bounds A_LOW TAU_LOW A_HIGH TAU_HIGH" the fits keep the parameters
within those bounds, as the program's fitter does (curve_fit then uses its
trust-region method instead of Levenberg-Marquardt); a start value outside the
bounds is moved to the nearest bound."""
import sys
import time
import warnings

import numpy as np
from scipy.optimize import OptimizeWarning, curve_fit


def decay(t, a, tau):
    return a * np.exp(-t / tau)


bounds = None
if len(sys.argv) >= 7 and sys.argv[2] == "--bounds":
    low = [float(sys.argv[3]), float(sys.argv[4])]
    high = [float(sys.argv[5]), float(sys.argv[6])]
    bounds = (low, high)

stretches = []
with open(sys.argv[1], "rb") as f:
    (count,) = np.fromfile(f, dtype="<i4", count=1)
    for _ in range(int(count)):
        (n,) = np.fromfile(f, dtype="<i4", count=1)
        a0, dt = np.fromfile(f, dtype="<f8", count=2)
        y = np.fromfile(f, dtype="<f8", count=int(n))
        p0 = (a0, 5.0)
        if bounds is not None:
            p0 = tuple(min(max(v, lo), hi) for v, lo, hi in zip(p0, bounds[0], bounds[1]))
        stretches.append((np.arange(int(n)) * dt, y, p0))
warnings.simplefilter("ignore", OptimizeWarning)
cpu, wall = time.process_time(), time.perf_counter()
failed = 0
for t, y, p0 in stretches:
    try:
        if bounds is None:
            curve_fit(decay, t, y, p0=p0)
        else:
            curve_fit(decay, t, y, p0=p0, bounds=bounds)
    except (RuntimeError, ValueError):
        failed += 1
print(time.process_time() - cpu, time.perf_counter() - wall, failed)
