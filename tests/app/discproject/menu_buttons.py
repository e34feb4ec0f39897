#!/usr/bin/env python3
"""Prints the highlight buttons of the first navigation pack of a menu VOB:
one line "x0 y0 x1 y1 up down left right" per button with a rectangle."""
import sys

data = open(sys.argv[1], 'rb').read()
for offset in range(0, len(data) - 2048 + 1, 2048):
    sector = data[offset:offset + 2048]
    # Pack header, system header, then the PCI packet (stream 0xBF, sub 0).
    if sector[14:18] != b'\0\0\1\xbb' or sector[38:42] != b'\0\0\1\xbf':
        continue
    pci = sector[45:]
    for i in range(36):
        b = pci[0x8E + 18 * i:0x8E + 18 * (i + 1)]
        x0 = ((b[0] & 0x3f) << 4) | (b[1] >> 4)
        x1 = ((b[1] & 3) << 8) | b[2]
        y0 = ((b[3] & 0x3f) << 4) | (b[4] >> 4)
        y1 = ((b[4] & 3) << 8) | b[5]
        if x1 > x0 and y1 > y0:
            print(x0, y0, x1, y1, b[6], b[7], b[8], b[9])
    break
