#!/usr/bin/env python3
"""Turns a progressive 23.976 fps MPEG-2 elementary stream into 3:2
pulled-down film as DVDs carry it: the sequence becomes interlaced at
29.97 fps and every picture a progressive frame whose top-field-first and
repeat-first-field flags follow the cadence of its display position
(TFF+RFF, BFF, BFF+RFF, TFF). Only flag bits change, so the pictures stay
valid. Usage: make_film_stream.py IN.m2v OUT.m2v"""
import sys

CADENCE = [(1, 1), (0, 0), (0, 1), (1, 0)]  # (top_field_first, repeat_first_field)

data = bytearray(open(sys.argv[1], "rb").read())
gop_base = 0     # display index of the current GOP's first picture
gop_count = 0    # pictures in the current GOP so far
display = 0
i = 0
while True:
    i = data.find(b"\x00\x00\x01", i)
    if i < 0 or i + 4 >= len(data):
        break
    code = data[i + 3]
    p = i + 4
    if code == 0xB3:  # sequence header: frame_rate_code 4 (30000/1001)
        data[p + 3] = (data[p + 3] & 0xF0) | 4
    elif code == 0xB8:  # GOP: display indexes continue after the last GOP
        gop_base += gop_count
        gop_count = 0
    elif code == 0x00:  # picture: temporal reference gives the display slot
        temporal_reference = (data[p] << 2) | (data[p + 1] >> 6)
        display = gop_base + temporal_reference
        gop_count += 1
    elif code == 0xB5:
        ext = data[p] >> 4
        if ext == 1:  # sequence extension: progressive_sequence off
            data[p + 1] &= ~0x08
        elif ext == 8:  # picture coding extension
            tff, rff = CADENCE[display % 4]
            b = data[p + 3] & ~0x82
            data[p + 3] = b | (tff << 7) | (rff << 1)
            data[p + 4] |= 0x80  # progressive_frame
    i = p
open(sys.argv[2], "wb").write(data)
