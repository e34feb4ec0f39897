#!/usr/bin/env python3
"""snap_pixels.py YUY2_FILE BMP FRAME: the snapshot's pixels against the
snapshot formula evaluated here on the source picture: 4:2:0 chroma from
the even line of each pair, luma as it is (no range expansion), then
B = Y + 2.03 (U - 128), G = Y - 0.394 (U - 128) - 0.581 (V - 128),
R = Y + 1.14 (V - 128), clamped and cut to integers; within 1."""
import struct
import sys

W, H = 720, 576


def clamp(x):
    return int(min(max(x, 0.0), 255.0))


def main():
    src, bmp, frame = sys.argv[1], sys.argv[2], int(sys.argv[3])
    with open(src, "rb") as f:
        f.seek(frame * W * H * 2)
        pic = f.read(W * H * 2)
    with open(bmp, "rb") as f:
        data = f.read()
    off = struct.unpack_from("<I", data, 10)[0]
    worst, bad = 0, 0
    for r in range(0, H, 7):
        row = pic[r * W * 2:(r + 1) * W * 2]
        crow = pic[(r & ~1) * W * 2:((r & ~1) + 1) * W * 2]
        out = data[off + (H - 1 - r) * W * 3:off + (H - r) * W * 3]
        for x in range(0, W, 3):
            y = row[2 * x]
            u = crow[4 * (x // 2) + 1] - 128
            v = crow[4 * (x // 2) + 3] - 128
            want = (clamp(y + 2.03 * u), clamp(y - 0.394 * u - 0.581 * v), clamp(y + 1.14 * v))
            got = tuple(out[3 * x:3 * x + 3])
            d = max(abs(a - b) for a, b in zip(want, got))
            worst = max(worst, d)
            bad += d > 1
    print(f"snapshot pixels: largest difference {worst}")
    if bad:
        print(f"snapshot pixels: {bad} pixels differ by more than 1")
        return 1
    return 0


sys.exit(main())
