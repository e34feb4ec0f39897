#!/usr/bin/env python3
"""Draws the pictures of the program's skins from their description.

make_skin_art.py ART.json SOURCE_DIR OUT_DIR

For every skin of ART.json the folder OUT_DIR/<skin> receives the skin's INI
files from SOURCE_DIR/<skin> and its pictures: plain pictures (24-bit BMP, or
8-bit gray with a ramp palette for "gray" ones) and image sets, whose states
become <set>.bmp, <set>_<STATE>.bmp, an alpha partner <set>_alpha.bmp and a
zone map <set>_ZONES.bmp (gray level = zone id, 0 elsewhere).

A skin's entry is merged over "base": a skin lists only what differs.
"""
import copy
import json
import os
import shutil
import struct
import sys


def rgb(text):
    value = int(text, 16)
    return (value >> 16) & 255, (value >> 8) & 255, value & 255


def write_bmp(path, width, height, pixel, gray):
    """pixel(x, y) gives (r, g, b), or a level for gray pictures; y = 0 is the top row."""
    bits = 8 if gray else 24
    stride = ((width * bits + 31) // 32) * 4
    palette = b"".join(bytes((i, i, i, 0)) for i in range(256)) if gray else b""
    offset = 14 + 40 + len(palette)
    rows = []
    for y in range(height - 1, -1, -1):
        row = bytearray()
        for x in range(width):
            value = pixel(x, y)
            if gray:
                row.append(value)
            else:
                r, g, b = value
                row += bytes((b, g, r))
        row += bytes(stride - len(row))
        rows.append(bytes(row))
    data = b"".join(rows)
    header = struct.pack("<2sIHHI", b"BM", offset + len(data), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, len(data), 2835, 2835,
                       256 if gray else 0, 0)
    with open(path, "wb") as out:
        out.write(header + info + palette + data)


def painter(size, fill, rects, convert):
    """A pixel function: fill, with the later rectangles over the earlier ones."""
    width, height = size
    spans = [(r["rect"], convert(r["value"])) for r in rects]
    base = convert(fill)

    def pixel(x, y):
        for (left, top, right, bottom), value in reversed(spans):
            if left <= x < right and top <= y < bottom:
                return value
        return base
    return width, height, pixel


def draw_picture(folder, name, desc):
    gray = desc.get("gray", False)
    convert = (lambda v: int(v)) if gray else rgb
    width, height, pixel = painter(desc["size"], desc["fill"], desc.get("rects", []), convert)
    write_bmp(os.path.join(folder, name + ".bmp"), width, height, pixel, gray)


def draw_set(folder, name, desc):
    size = desc["size"]
    for state, colour in desc["states"].items():
        file = name if state == "NORMAL" else name + "_" + state
        # A thumb (POS) may have a size of its own; the alpha partner then
        # does not fit it and it is drawn opaque.
        state_size = desc.get("sizes", {}).get(state, size)
        width, height, pixel = painter(state_size, colour, desc.get("rects", {}).get(state, []), rgb)
        write_bmp(os.path.join(folder, file + ".bmp"), width, height, pixel, False)
    alpha = desc.get("alpha")
    if alpha is not None:
        width, height, pixel = painter(size, alpha["fill"], alpha.get("rects", []), int)
        write_bmp(os.path.join(folder, name + "_alpha.bmp"), width, height, pixel, True)
    zones = desc.get("zones")
    if zones:
        rects = [{"rect": z["rect"], "value": z["id"]} for z in zones]
        width, height, pixel = painter(size, 0, rects, int)
        write_bmp(os.path.join(folder, name + "_ZONES.bmp"), width, height, pixel, True)


def merge(base, extra):
    result = copy.deepcopy(base)
    for key, value in extra.items():
        if isinstance(value, dict) and isinstance(result.get(key), dict):
            result[key] = merge(result[key], value)
        else:
            result[key] = copy.deepcopy(value)
    return result


def main(art_path, source_dir, out_dir):
    with open(art_path) as f:
        art = json.load(f)
    for skin, extra in art["skins"].items():
        desc = merge(art["base"], extra)
        folder = os.path.join(out_dir, skin)
        if os.path.isdir(folder):
            shutil.rmtree(folder)
        os.makedirs(folder)
        for ini in ("skin.ini", "skinpos.ini"):
            shutil.copyfile(os.path.join(source_dir, skin, ini), os.path.join(folder, ini))
        for name, picture in desc["pictures"].items():
            draw_picture(folder, name, picture)
        for name, image_set in desc["sets"].items():
            draw_set(folder, name, image_set)


def write_ico(path, sizes, colour, mark):
    """An icon of one 32-bit image per size: the colour with a square mark in its middle."""
    images = []
    for size in sizes:
        lo, hi = size // 4, size - size // 4
        rows = b""
        for y in range(size - 1, -1, -1):
            for x in range(size):
                r, g, b = rgb(mark if lo <= x < hi and lo <= y < hi else colour)
                rows += bytes((b, g, r, 255))
        mask = bytes((((size + 31) // 32) * 4) * size)
        info = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(rows) + len(mask), 0, 0, 0, 0)
        images.append((size, info + rows + mask))
    offset = 6 + 16 * len(images)
    header = struct.pack("<HHH", 0, 1, len(images))
    entries = b""
    for size, data in images:
        entries += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    with open(path, "wb") as out:
        out.write(header + entries + b"".join(data for _, data in images))


def program_art(out_dir):
    """The program's own pictures: its two icons, the format line's bitmap and
    the drop-down's scroll bar (its four states side by side)."""
    os.makedirs(out_dir, exist_ok=True)
    write_ico(os.path.join(out_dir, "Morvantix.ico"), (32, 16), "1E3C5A", "FF901E")
    write_ico(os.path.join(out_dir, "MorvantixSmall.ico"), (16, 32), "1E3C5A", "E6E6E6")
    width, height, pixel = painter((16, 16), "3C5A78", [{"rect": [4, 4, 12, 12], "value": "E6E6E6"}], rgb)
    write_bmp(os.path.join(out_dir, "FormatLine.bmp"), width, height, pixel, False)
    states = ["404850", "6090C0", "5A78A0", "303030"]
    rects = [{"rect": [i * 16, 0, i * 16 + 16, 64], "value": c} for i, c in enumerate(states)]
    width, height, pixel = painter((64, 64), "404850", rects, rgb)
    write_bmp(os.path.join(out_dir, "DropdownScrollbar.bmp"), width, height, pixel, False)


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--program":
        program_art(sys.argv[2])
    elif len(sys.argv) != 4:
        sys.exit("usage: make_skin_art.py ART.json SOURCE_DIR OUT_DIR | --program OUT_DIR")
    else:
        main(*sys.argv[1:])
