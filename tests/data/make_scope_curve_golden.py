#!/usr/bin/env python3
"""Writes scope_curve_golden.txt: a canned 400-point curve of the oscilloscope
and the millivolt waveform the driver must make of it, computed here
independently with float32 rounding at each stored value.

Line 1: YZERO YOFF YMULT replies. Then one line per point: raw count, mV.
Run: python3 make_scope_curve_golden.py > scope_curve_golden.txt
"""
import math
import struct


def f32(x):
    return struct.unpack('<f', struct.pack('<f', x))[0]


YZERO, YOFF, YMULT = "2.5E-3", "-1.2E1", "7.62939453125E-6"
RL = 399

raw = []
for i in range(400):
    v = -22938 + 35 * math.sin(i * 0.9)
    for start, height in ((55, 21000), (170, 14000), (290, 30000)):
        if i >= start:
            v += height * math.exp(-(i - start) / 16.0) * (1 - math.exp(-(i - start) / 1.7))
    raw.append(max(-32768, min(32767, int(round(v)))))
raw[100] = 0x0A0A   # a line feed in both bytes of a point
raw[101] = -32768
raw[102] = 32767

yz, yo, ym = f32(float(YZERO)), f32(float(YOFF)), f32(float(YMULT))
W = [0.0] * (RL + 1)
for i in range(RL):
    W[i] = f32(((raw[i] - yo) * ym + yz) * 1000.0)
for i in range(2, RL - 1):
    s = 12.0 * W[i - 1] - 3.0 * W[i - 2] + 17.0 * W[i] + 12.0 * W[i + 1] - 3.0 * W[i + 2]
    W[i] = f32(s / 35.0)
acc = f32(0.0)
for i in range(2, 26):
    acc = f32(acc + W[i])
b = f32(acc / 24.0)
for i in range(RL + 1):
    W[i] = f32(W[i] - b)
for i in range(RL - 3, RL + 1):
    W[i] = f32(W[i - 1] * 0.8)

print(YZERO, YOFF, YMULT)
for i in range(400):
    mv = W[i] if i <= RL else 0.0
    print(raw[i], repr(mv))
