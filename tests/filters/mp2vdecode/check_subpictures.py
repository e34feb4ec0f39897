#!/usr/bin/env python3
"""Judges a decode with sub-pictures against the decode of the same stream
with the "SubPicture" pin unconnected (both YV12 with their times).

    check_subpictures.py KIND STREAM.mpg DRAWN.yuv DRAWN.times CLEAN.yuv CLEAN.times [RECTS]

KIND is dvd (a DVD title; RECTS is spuunmux's description, whose offsets
and image sizes give each unit's rectangle; luma inside is one of the
unit's four colours blended over the clean decode), pgm (a DVD title of
the PGM given as RECTS' companion: RECTS is "DESCRIPTION.xml,IMAGE.pgm";
luma inside is exactly the blend of the PGM's codes), cvd or svcd (one
filled colour, placed in the middle of the picture's lower half).

The units' times come from the stream's own packets: the first packet of a
unit carries its time, relative to the first time stamp of the stream (as
the splitter hands them on); a unit's window ends at its own stop command
or duration, else at the next unit's start.
"""
import re
import struct
import sys

W, H = 720, 576
FRAME = W * H * 3 // 2
# The pin's colours: Y of pixel values 0..3.
DEFAULT_Y = [0x00, 0xE0, 0x80, 0x20]


def blend(v, c, k):
    return (v - ((k * (v - c)) >> 4)) & 0xFF


def ref_time(ticks):
    return ticks * 10000 // 90


def packets(path):
    """(stream id, sub-stream id or None, pts in 90 kHz or None, payload) in file order."""
    data = open(path, "rb").read()
    i, n = 0, len(data)
    while i + 6 <= n:
        if data[i:i + 3] != b"\0\0\1":
            i += 1
            continue
        sid = data[i + 3]
        if sid == 0xBA:
            i += 14 + (data[i + 13] & 7) if data[i + 4] & 0xC0 == 0x40 else 12
            continue
        if sid < 0xBB:
            i += 4
            continue
        length = data[i + 4] << 8 | data[i + 5]
        body = data[i + 6:i + 6 + length]
        i += 6 + length
        pts, payload = None, body
        if sid == 0xBD or 0xC0 <= sid <= 0xEF:
            if body and body[0] & 0xC0 == 0x80:
                if body[1] & 0x80:
                    pts = ((body[3] >> 1) & 7) << 30 | body[4] << 22 | (body[5] >> 1) << 15 | body[6] << 7 | body[7] >> 1
                payload = body[3 + body[2]:]
            else:  # MPEG-1 packet header
                j = 0
                while j < len(body) and body[j] == 0xFF:
                    j += 1
                if j < len(body) and body[j] & 0xC0 == 0x40:
                    j += 2
                if j < len(body) and body[j] & 0xF0 in (0x20, 0x30):
                    b = body[j:j + 5]
                    pts = ((b[0] >> 1) & 7) << 30 | b[1] << 22 | (b[2] >> 1) << 15 | b[3] << 7 | b[4] >> 1
                    j += 10 if body[j] & 0xF0 == 0x30 else 5
                else:
                    j += 1
                payload = body[j:]
        sub = None
        if sid == 0xBD and payload:
            sub, payload = payload[0], payload[1:]
        yield sid, sub, pts, payload


def units(path, want):
    """[(start, bytes)] of the sub-stream ids in want, and the stream's first time stamp."""
    first, found = None, []
    for sid, sub, pts, payload in packets(path):
        if pts is not None and first is None:
            first = pts
        if sid != 0xBD or sub not in want:
            continue
        if pts is not None:
            found.append([pts, bytearray(payload), 1])
        elif found:
            found[-1][1] += payload
            found[-1][2] += 1
    units.packets = [n for _, _, n in found]
    return [(ref_time(p) - ref_time(first), bytes(b)) for p, b, _ in found]


def be16(b, i):
    return b[i] << 8 | b[i + 1]


def dvd_control(unit):
    """The stop delay (or None) and the four contrasts by pixel value."""
    size, cur = be16(unit, 0), be16(unit, 2)
    stop, contrasts = None, [0, 0, 0, 0]
    for _ in range(64):
        delay, nxt = be16(unit, cur), be16(unit, cur + 2)
        p = cur + 4
        while p < size:
            code = unit[p]
            if code == 0x02:
                stop = delay
            elif code == 0x04:
                c2, c3 = unit[p + 1], unit[p + 2]
                contrasts = [c3 & 15, c3 >> 4, c2 & 15, c2 >> 4]
            elif code > 0x06:
                break
            p += {0x03: 3, 0x04: 3, 0x05: 7, 0x06: 5}.get(code, 1)
        if nxt == cur:
            break
        cur = nxt
    return stop, contrasts


def windows(kind, found):
    """Each unit as (start, stop, contrasts); stops of open units close at the next unit."""
    out = []
    for start, b in found:
        if kind in ("dvd", "pgm"):
            delay, contrasts = dvd_control(b)
            stop = start + (delay * 10000 // 90) * 1024 if delay is not None else None
        else:
            contrasts = None
            if kind == "cvd":
                d = next(be16(b, i + 1) << 8 | b[i + 3] for i in range(be16(b, 2), be16(b, 0) - 3, 4) if b[i] == 4)
            else:
                d = struct.unpack(">i", b[4:8])[0]
            stop = start + d * 10000 // 90
        out.append([start, stop, contrasts])
    for i, u in enumerate(out):
        if u[1] is None:
            u[1] = out[i + 1][0] if i + 1 < len(out) else 1 << 62
    return out


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    return struct.unpack(">II", head[16:24])


def spuunmux_rects(description):
    import os
    rects = []
    base = os.path.dirname(description)
    for m in re.finditer(r'<spu ([^>]*)/>', open(description).read()):
        a = dict(re.findall(r'(\w+)="([^"]*)"', m.group(1)))
        # A unit that shows nothing has no image.
        w, h = png_size(os.path.join(base, os.path.basename(a["image"]))) if "image" in a else (0, 0)
        rects.append((int(a.get("xoffset", 0)), int(a.get("yoffset", 0)), w, h))
    return rects


def load(path):
    data = open(path, "rb").read()
    return [data[i:i + FRAME] for i in range(0, len(data) - FRAME + 1, FRAME)]


def main():
    kind, stream, drawn_path, drawn_times, clean_path, clean_times = sys.argv[1:7]
    extra = sys.argv[7] if len(sys.argv) > 7 else None
    ids = {"dvd": {0x20}, "pgm": {0x20}, "cvd": {0x00}, "svcd": {0x70}}[kind]
    found = units(stream, ids)
    if kind == "svcd":  # the 4 bytes that lead every SVCD sample
        found = [(start, b[4:]) for start, b in found]
    if not found:
        print("%s: no sub-picture units in %s" % (kind, stream))
        return 1
    wins = windows(kind, found)
    # The PGM's units are the ones that arrive in several packets.
    if kind == "pgm" and max(units.packets) < 2:
        print("pgm: every unit fits one packet: no continuation is checked")
        return 1
    pgm = None
    if kind in ("dvd", "pgm"):
        description = extra.split(",")[0]
        rects = spuunmux_rects(description)
        if kind == "pgm":
            raw = open(extra.split(",")[1], "rb").read()
            m = re.match(rb"P5\s+(?:#[^\n]*\n\s*)*(\d+)\s+(\d+)\s+(\d+)\s", raw)
            pw = int(m.group(1))
            pgm = (pw, raw[m.end():])
    else:
        rects = []
        for start, b in found:
            if kind == "cvd":
                w, h = 40, 20
            else:
                h0 = 8 if b[2] & 0x04 else 4
                w, h = be16(b, h0 + 4), be16(b, h0 + 6)
            rects.append(((W - w) // 2, (3 * H - h) // 4, w, h))
    if len(rects) != len(wins):
        print("%s: %d units in the stream, %d rectangles" % (kind, len(wins), len(rects)))
        return 1
    drawn, clean = load(drawn_path), load(clean_path)
    if open(drawn_times).read() != open(clean_times).read() or len(drawn) != len(clean) or not drawn:
        print("%s: %d frames drawn on, %d clean, or their times differ" % (kind, len(drawn), len(clean)))
        return 1
    times = [int(line.split()[0]) for line in open(drawn_times)]
    failures, inside, outside, after_stop = [], 0, 0, set()
    for f, t in enumerate(times):
        a, b = drawn[f], clean[f]
        # A unit whose contrasts are all 0 is due but changes nothing.
        due = [i for i, (s, e, k) in enumerate(wins) if s <= t < e and k != [0, 0, 0, 0]]
        for i, (s, e, _) in enumerate(wins):
            if t >= e and i not in after_stop and not due:
                after_stop.add(i)
                if a != b:
                    failures.append("frame %d at %d: not clean after unit %d stopped at %d" % (f, t, i, e))
        if not due:
            outside += 1
            if a != b:
                failures.append("frame %d at %d: drawn on outside every window" % (f, t))
            continue
        inside += 1
        # Luma and chroma outside the rectangles are untouched.
        allowed_y, allowed_c = set(), set()
        for i in due:
            x, y, w, h = rects[i]
            allowed_y |= {(yy, xx) for yy in range(y, y + h) for xx in range(x, x + w)}
            allowed_c |= {(yy // 2, xx) for yy in range(y, y + h) if yy % 2 == 0
                          for xx in range(x // 2, (x + w) // 2 + 1)}
        rows_y = {r for r, _ in allowed_y}
        for r in range(H):
            if r not in rows_y and a[r * W:(r + 1) * W] != b[r * W:(r + 1) * W]:
                failures.append("frame %d: luma row %d changed outside the rectangles" % (f, r))
                break
        for r in rows_y:
            if a[r * W:(r + 1) * W] == b[r * W:(r + 1) * W]:
                continue
            for xx in range(W):
                if (r, xx) not in allowed_y and a[r * W + xx] != b[r * W + xx]:
                    failures.append("frame %d: luma (%d, %d) changed outside the rectangles" % (f, xx, r))
                    break
        for plane in (W * H, W * H * 5 // 4):
            for r in range(H // 2):
                o = plane + r * (W // 2)
                if a[o:o + W // 2] == b[o:o + W // 2]:
                    continue
                for xx in range(W // 2):
                    o = plane + r * (W // 2) + xx
                    if a[o] != b[o] and (r, xx) not in allowed_c:
                        failures.append("frame %d: chroma (%d, %d) changed outside the rectangles" % (f, xx, r))
                        break
        # Inside: the blend of the unit's colours over the clean picture.
        i = due[-1]
        x, y, w, h = rects[i]
        changed = 0
        for yy in range(y, y + h):
            for xx in range(x, x + w):
                v, got = b[yy * W + xx], a[yy * W + xx]
                changed += v != got
                if kind == "pgm":
                    pw, raster = pgm
                    code = raster[(yy - y) * pw + (xx - x)] >> 6
                    k = wins[i][2][code]
                    ok = got == blend(v, DEFAULT_Y[code], k)
                elif kind == "dvd":
                    ok = any(got == blend(v, DEFAULT_Y[e], wins[i][2][e]) for e in range(4))
                elif kind == "cvd":
                    ok = got == blend(v, 235, 12)
                else:
                    ok = got == blend(v, 40, 10)
                if not ok:
                    failures.append("frame %d at %d: luma (%d, %d) is %d over %d" % (f, t, xx, yy, got, v))
                    break
            else:
                continue
            break
        if not changed:
            failures.append("frame %d at %d: unit %d draws nothing" % (f, t, i))
        if len(failures) > 20:
            break
    missing = [i for i in range(len(wins)) if i not in after_stop and wins[i][1] < times[-1]]
    for i in missing:
        failures.append("no frame checked after unit %d stopped" % i)
    for line in failures[:20]:
        print("%s: %s" % (kind, line))
    print("%s: %d units (packets %s), windows %s; %d frames drawn on, %d clean" %
          (kind, len(wins), units.packets, [(s, e) for s, e, _ in wins], inside, outside))
    return 1 if failures or not inside else 0


if __name__ == "__main__":
    sys.exit(main())
