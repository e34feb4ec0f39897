#!/usr/bin/env python3
"""Judges a requantised elementary stream against its source.

  requant_check.py IN.m2v OUT.m2v PERCENT [--floor POINTS] [--no-share]

A start-code scan of both: the units outside slices must be the same bytes
in the same order (so every sequence header survives, one to one), no
picture may come out larger than it went in, and at every GOP header after
the first picture (and at the end) the output must be at most PERCENT of
the input read so far (not with --no-share). With --floor the whole output
must also be at least PERCENT - POINTS. At 100 and above the output must
equal the input. Prints the ratio; exit 1 on a fault."""
import sys


def units(data):
    """(start, code) of every start code, and the bytes before the first."""
    out = []
    i = data.find(b"\0\0\1")
    while i >= 0 and i + 3 < len(data):
        out.append((i, data[i + 3]))
        i = data.find(b"\0\0\1", i + 3)
    return out


def split(data):
    """Units as (code, bytes); code -1 for bytes before the first start code."""
    marks = units(data)
    result = []
    if not marks or marks[0][0] > 0:
        result.append((-1, data[: marks[0][0] if marks else len(data)]))
    for k, (start, code) in enumerate(marks):
        end = marks[k + 1][0] if k + 1 < len(marks) else len(data)
        result.append((code, data[start:end]))
    return result


def is_slice(code):
    return 1 <= code <= 0xAF


def structure(data):
    """Non-slice units in order, pictures' sizes, and the offsets of GOP and
    sequence headers with the sizes read before them."""
    headers, pictures, marks = [], [], []
    offset = 0
    picture = None
    for code, unit in split(data):
        if code in (0x00, 0xB3, 0xB8, 0xB7) or code < 0 or code > 0xB8:
            if picture is not None:
                pictures.append(picture)
                picture = None
        if code == 0x00:
            picture = 0
        if code == 0xB8 and pictures:
            marks.append(offset)
        if picture is not None:
            picture += len(unit)
        if not is_slice(code):
            # Trailing zeros before the next start code are stuffing.
            headers.append((code, unit.rstrip(b"\0") if code != -1 else unit))
        offset += len(unit)
    if picture is not None:
        pictures.append(picture)
    marks.append(offset)
    return headers, pictures, marks


def main():
    args = sys.argv[1:]
    floor = None
    share = "--no-share" not in args
    args = [a for a in args if a != "--no-share"]
    if "--floor" in args:
        k = args.index("--floor")
        floor = float(args[k + 1])
        del args[k : k + 2]
    src, dst, percent = open(args[0], "rb").read(), open(args[1], "rb").read(), float(args[2])
    name = args[1]
    if percent >= 100:
        if src != dst:
            print(f"{name}: at {percent:g} % the output differs from the input")
            return 1
        print(f"{name}: {percent:g} %: byte for byte")
        return 0
    hi, pi, mi = structure(src)
    ho, po, mo = structure(dst)
    faults = []
    if hi != ho:
        first = next((k for k, (a, b) in enumerate(zip(hi, ho)) if a != b), min(len(hi), len(ho)))
        faults.append(f"units outside slices differ (from unit {first} of {len(hi)} / {len(ho)})")
    if len(pi) != len(po):
        faults.append(f"{len(pi)} pictures in, {len(po)} out")
    grown = [k for k, (a, b) in enumerate(zip(pi, po)) if b > a]
    if grown:
        faults.append(f"pictures {grown[:5]} grew")
    if share and len(mi) == len(mo):
        over = [(a, b) for a, b in zip(mi, mo) if b > a * percent / 100]
        if over:
            faults.append(f"over {percent:g} % at a GOP boundary: {over[0][1]} of {over[0][0]}")
    ratio = 100.0 * len(dst) / len(src)
    if floor is not None and ratio < percent - floor:
        faults.append(f"{ratio:.2f} % is more than {floor:g} points below {percent:g} %")
    for f in faults:
        print(f"{name}: {f}")
    print(f"{name}: {percent:g} %: {ratio:.2f} % of the input, {len(po)} pictures")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
