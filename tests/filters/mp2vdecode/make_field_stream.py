#!/usr/bin/env python3
"""Writes an MPEG-2 stream of field pictures, which ffmpeg's encoder does not
make: a textured intra top field with a predicted bottom field, then P and
B field pairs whose macroblocks use field prediction, 16 x 8 prediction
and (in the P fields before any B) dual prime, with skipped macroblocks.
Predicted macroblocks carry no residual, so the pictures show the motion
compensation alone. Every vector stays inside the picture, so decoders
that treat vectors past the edges differently still agree.

Usage: make_field_stream.py OUTPUT.m2v [SEED]"""
import random
import sys

WIDTH, HEIGHT = 352, 288
MB_W, FIELD_ROWS = WIDTH // 16, HEIGHT // 32
F_CODE = 2  # r_size 1: vectors within [-32, 31] half samples

MBA = ["1", "011", "010", "0011", "0010", "00011", "00010", "0000111", "0000110",
       "00001011", "00001010", "00001001", "00001000", "00000111", "00000110",
       "0000010111", "0000010110", "0000010101", "0000010100", "0000010011", "0000010010",
       "00000100011", "00000100010", "00000100001", "00000100000", "00000011111",
       "00000011110", "00000011101", "00000011100", "00000011011", "00000011010",
       "00000011001", "00000011000"]
MOTION_CODE = ["1", "01", "001", "0001", "000011", "0000101", "0000100", "0000011",
               "000001011", "000001010", "000001001", "0000010001", "0000010000",
               "0000001111", "0000001110", "0000001101", "0000001100"]
DC_LUMA = ["100", "00", "01", "101", "110", "1110", "11110", "111110", "1111110",
           "11111110", "111111110", "111111111"]
DC_CHROMA = ["00", "01", "10", "110", "1110", "11110", "111110", "1111110", "11111110",
             "111111110", "1111111110", "1111111111"]


class Bits:
    def __init__(self):
        self.out = bytearray()
        self.acc = 0
        self.n = 0

    def put(self, value, bits):
        for i in range(bits - 1, -1, -1):
            self.acc = (self.acc << 1) | ((value >> i) & 1)
            self.n += 1
            if self.n == 8:
                self.out.append(self.acc)
                self.acc = self.n = 0

    def code(self, text):
        for c in text:
            self.put(int(c), 1)

    def start(self, code):
        if self.n:
            self.put(0, 8 - self.n)
        self.out += bytes([0, 0, 1, code])


def sequence(b):
    b.start(0xB3)
    b.put(WIDTH, 12); b.put(HEIGHT, 12); b.put(2, 4); b.put(3, 4)
    b.put(20000, 18); b.put(1, 1); b.put(112, 10); b.put(0, 1); b.put(0, 1); b.put(0, 1)
    b.start(0xB5)
    b.put(1, 4); b.put(0x48, 8); b.put(0, 1); b.put(1, 2); b.put(0, 2); b.put(0, 2)
    b.put(0, 12); b.put(1, 1); b.put(0, 8); b.put(0, 1); b.put(0, 2); b.put(0, 5)


def gop(b):
    b.start(0xB8)
    b.put(0, 1); b.put(0, 5); b.put(0, 6); b.put(1, 1); b.put(0, 6); b.put(0, 6)
    b.put(1, 1); b.put(0, 1)


def picture(b, temporal, coding, structure):
    b.start(0x00)
    b.put(temporal, 10); b.put(coding, 3); b.put(0xFFFF, 16)
    if coding in (2, 3):
        b.put(0, 1); b.put(7, 3); b.put(0, 1); b.put(7, 3)
    b.start(0xB5)
    b.put(8, 4)
    for _ in range(4):
        b.put(15 if coding == 1 else F_CODE, 4)
    b.put(0, 2)          # intra_dc_precision
    b.put(structure, 2)
    b.put(0, 1)          # top_field_first
    b.put(0, 1)          # frame_pred_frame_dct
    b.put(0, 6)          # concealment, q_scale_type, intra_vlc, alternate_scan, rff, 420 type
    b.put(0, 1)          # progressive_frame
    b.put(0, 1)          # composite


def dc_diff(b, diff, luma):
    size = abs(diff).bit_length()
    b.code((DC_LUMA if luma else DC_CHROMA)[size])
    if size:
        b.put(diff if diff > 0 else diff + (1 << size) - 1, size)


def intra_field(b, rnd, structure):
    for row in range(FIELD_ROWS):
        b.start(row + 1)
        b.put(4, 5); b.put(0, 1)
        pred = [128, 128, 128]
        for _ in range(MB_W):
            b.code("1")   # address increment
            b.code("1")   # intra
            for blk in range(6):
                comp = 0 if blk < 4 else blk - 3
                value = rnd.randint(40, 215) if comp == 0 else rnd.randint(90, 166)
                dc_diff(b, value - pred[comp], comp == 0)
                pred[comp] = value
                pos = 0
                for _ in range(rnd.randint(0, 6)):
                    run = rnd.randint(0, 4)
                    if pos + run + 1 > 20:
                        break
                    pos += run + 1
                    level = rnd.choice([-1, 1]) * rnd.randint(3, 30)
                    b.code("000001"); b.put(run, 6); b.put(level & 0xFFF, 12)
                b.code("10")  # end of block


class Motion:
    """The predictors of one slice, kept as the decoder keeps them."""

    def __init__(self):
        self.reset()

    def reset(self):
        self.pmv = [[[0, 0], [0, 0]], [[0, 0], [0, 0]]]  # [r][s][t]

    def component(self, b, pred, value):
        f = 1 << (F_CODE - 1)
        delta = value - pred
        if delta > 16 * f - 1:
            delta -= 32 * f
        elif delta < -16 * f:
            delta += 32 * f
        if delta == 0:
            b.code("1")
            return
        a = abs(delta) - 1
        b.code(MOTION_CODE[(a >> (F_CODE - 1)) + 1])
        b.put(1 if delta < 0 else 0, 1)
        b.put(a & (f - 1), F_CODE - 1)


def inside(x, y, mvx, mvy, height):
    px, py = 2 * x + mvx, 2 * y + mvy
    return 0 <= px <= 2 * (WIDTH - 16) and 0 <= py <= 2 * (HEIGHT // 2 - height)


def scale(v, m):
    return (v * m + (1 if v > 0 else 0)) >> 1


def vector(rnd, x, y, height):
    while True:
        mvx, mvy = rnd.randint(-28, 28), rnd.randint(-20, 20)
        if inside(x, y, mvx, mvy, height):
            return mvx, mvy


def predicted_field(b, rnd, coding, structure, dual_prime, first_frame=False):
    # The second field of the first frame has no earlier frame: it predicts
    # from its own first field alone, and skips nothing.
    bottom = structure == 2
    for row in range(FIELD_ROWS):
        b.start(row + 1)
        b.put(6, 5); b.put(0, 1)
        m = Motion()
        col = 0
        previous_types = None
        increment_written = False
        while col < MB_W:
            last = col == MB_W - 1
            # Skipped macroblocks: never first or last in the slice.
            if (not first_frame and not increment_written and 0 < col < MB_W - 2
                    and previous_types is not None and rnd.random() < 0.2):
                run = rnd.randint(1, min(3, MB_W - 2 - col))
                ok = True
                if coding == 3:
                    # A skipped B macroblock repeats the directions with the
                    # first predictors, from the field of the same parity.
                    for c in range(col, col + run):
                        for s in previous_types:
                            if not inside(c * 16, row * 16, m.pmv[0][s][0], m.pmv[0][s][1], 16):
                                ok = False
                if ok:
                    b.code(MBA[run])  # the increment past the skipped ones
                    increment_written = True
                    col += run
                    if coding == 2:
                        m.reset()
                    continue
            if not increment_written:
                b.code("1")
            increment_written = False
            x, y = col * 16, row * 16
            if coding == 2:
                directions = [0]
                b.code("001")  # motion forward, not coded
            else:
                directions = rnd.choice([[0], [1], [0, 1]])
                b.code({(0,): "0010", (1,): "010", (0, 1): "10"}[tuple(directions)])
            choices = [1, 2] + ([3] if dual_prime else [])
            motion_type = rnd.choice(choices)
            if last and coding == 3:
                motion_type = 1  # so that nothing skipped follows a 16 x 8 one
            b.put(motion_type, 2)
            for s in directions:
                if motion_type == 1:
                    select = 0 if first_frame else rnd.randint(0, 1)
                    mvx, mvy = vector(rnd, x, y, 16)
                    b.put(select, 1)
                    m.component(b, m.pmv[0][s][0], mvx)
                    m.component(b, m.pmv[0][s][1], mvy)
                    m.pmv[0][s] = [mvx, mvy]
                    m.pmv[1][s] = [mvx, mvy]
                elif motion_type == 2:
                    for r in range(2):
                        select = 0 if first_frame else rnd.randint(0, 1)
                        mvx, mvy = vector(rnd, x, y + 8 * r, 8)
                        b.put(select, 1)
                        m.component(b, m.pmv[r][s][0], mvx)
                        m.component(b, m.pmv[r][s][1], mvy)
                        m.pmv[r][s] = [mvx, mvy]
                else:
                    e = 1 if bottom else -1
                    while True:
                        mvx, mvy = vector(rnd, x, y, 16)
                        dmx, dmy = rnd.choice([-1, 0, 1]), rnd.choice([-1, 0, 1])
                        if inside(x, y, scale(mvx, 1) + dmx, scale(mvy, 1) + dmy + e, 16):
                            break
                    m.component(b, m.pmv[0][s][0], mvx)
                    b.code({0: "0", 1: "10", -1: "11"}[dmx])
                    m.component(b, m.pmv[0][s][1], mvy)
                    b.code({0: "0", 1: "10", -1: "11"}[dmy])
                    m.pmv[0][s] = [mvx, mvy]
                    m.pmv[1][s] = [mvx, mvy]
            previous_types = directions if motion_type != 2 else None
            col += 1


def main():
    out = sys.argv[1]
    rnd = random.Random(int(sys.argv[2]) if len(sys.argv) > 2 else 7)
    b = Bits()
    sequence(b)
    gop(b)
    # coded order I0 P1 P2 P4 B3 P6 B5; dual prime only before the first B.
    picture(b, 0, 1, 1); intra_field(b, rnd, 1)
    picture(b, 0, 2, 2); predicted_field(b, rnd, 2, 2, False, first_frame=True)
    for temporal, coding, dual in [(1, 2, True), (2, 2, True), (4, 2, False), (3, 3, False),
                                   (6, 2, False), (5, 3, False)]:
        for structure in (1, 2):
            picture(b, temporal, coding, structure)
            predicted_field(b, rnd, coding, structure, dual)
    b.start(0xB7)
    with open(out, "wb") as f:
        f.write(b.out)


if __name__ == "__main__":
    main()
