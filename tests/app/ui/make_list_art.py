#!/usr/bin/env python3
"""Draws the bitmaps the list box and scroll-bar tests bring as resources.

make_list_art.py OUT_DIR

item.bmp: 16 x 16 in 00C000 (a format's picture before its text);
scroll.bmp: 9 x 3 cells of 12 pixels, cell (column c, row r) in the colour
RGB(20 + 20 c, 60 + 60 r, 200), so a part's look is told by one pixel.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "..", "resources", "skin"))
from make_skin_art import write_bmp  # noqa: E402


def main(out_dir):
    os.makedirs(out_dir, exist_ok=True)
    write_bmp(os.path.join(out_dir, "item.bmp"), 16, 16, lambda x, y: (0, 0xC0, 0), False)
    cell = 12
    write_bmp(os.path.join(out_dir, "scroll.bmp"), 9 * cell, 3 * cell,
              lambda x, y: (20 + 20 * (x // cell), 60 + 60 * (y // cell), 200), False)


if __name__ == "__main__":
    main(sys.argv[1])
