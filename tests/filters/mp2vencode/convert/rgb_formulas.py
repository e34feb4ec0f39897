#!/usr/bin/env python3
"""The encoder's RGB to YUV420SE integer arithmetic (colour matrix row 3),
evaluated independently of the converters: reads a bottom-up B,G,R bitmap
and writes the Y, U and V planes as little-endian 16-bit words.

usage: rgb_formulas.py BITMAP WIDTH HEIGHT OUT
"""
import struct
import sys

YR, YG, YB, UR, UG, UB, VR, VG, VB = 9830, 19333, 3604, -5538, -10846, 16384, 16384, -13795, -2589


def luma(r, g, b):
    s = YR * r + YG * g + YB * b
    return (((219 * s) >> 8) + 540672) >> 15 & 0xFF


def chroma(t):
    # Python's >> on negative numbers is the arithmetic (floor) shift.
    return (((7 * t) >> 3) + 4210688) >> 15 & 0xFF


def main():
    path, width, height, out = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
    data = open(path, "rb").read()
    stride = width * 3

    def pixel(row, col):  # picture row 0 is the last row in memory
        at = (height - 1 - row) * stride + col * 3
        return data[at + 2], data[at + 1], data[at]

    y = [0] * (width * height)
    u = [0] * (width * height // 4)
    v = [0] * (width * height // 4)
    for k in range(height // 2):
        for j in range(width // 2):
            block = [pixel(2 * k + a, 2 * j + b) for a in (0, 1) for b in (0, 1)]
            for i, (r, g, b) in enumerate(block):
                y[(2 * k + i // 2) * width + 2 * j + i % 2] = luma(r, g, b)
            r = sum(p[0] for p in block) >> 2
            g = sum(p[1] for p in block) >> 2
            b = sum(p[2] for p in block) >> 2
            u[k * (width // 2) + j] = chroma(UB * b + UG * g + UR * r)
            v[k * (width // 2) + j] = chroma(VB * b + VG * g + VR * r)
    with open(out, "wb") as f:
        for plane in (y, u, v):
            f.write(struct.pack("<%dH" % len(plane), *plane))


if __name__ == "__main__":
    main()
