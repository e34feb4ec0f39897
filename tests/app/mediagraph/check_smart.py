#!/usr/bin/env python3
"""check_smart.py DIR: the smart engine's samples of gop.avi 30-60 s
(smart.pkt, smart.pkt.txt) are the file's own packets byte for byte, from
the key frame at or before 30 s to the last one before 60 s, the first a
sync point and those before 30 s marked preroll; after a seek into the
second clip of a two-clip timeline (seek.pkt) the same holds from the
sought media time on."""
import json, os, subprocess, sys

d = sys.argv[1]
info = json.loads(subprocess.run(
    ["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_packets", "-show_data", "-of", "json",
     os.path.join(d, "gop.avi")], check=True, capture_output=True).stdout)
packets = []
for p in info["packets"]:
    hexdump = "".join(line[10:49].replace(" ", "") for line in p.get("data", "").strip().splitlines())
    packets.append((float(p["pts_time"]), "K" in p["flags"], bytes.fromhex(hexdump)))
fail = []


def check(name, media_from, media_to, timeline_shift):
    """name.pkt/.txt hold the packets of media_from..media_to from the key
    frame at or before media_from, stamped at media time + timeline_shift."""
    first = max(i for i, p in enumerate(packets) if p[1] and p[0] <= media_from + 1e-6)
    want = [p for p in packets[first:] if p[0] < media_to - 1e-6]
    rows = [line.split() for line in open(os.path.join(d, name + ".txt"))]
    data = open(os.path.join(d, name), "rb").read()
    if len(rows) != len(want):
        fail.append(f"{name}: {len(rows)} samples, ffprobe has {len(want)} packets from the key frame at {want[0][0]} s")
    off = 0
    for i, (row, p) in enumerate(zip(rows, want)):
        size, sync, preroll, start = int(row[0]), row[1] == "1", row[2] == "1", int(row[3])
        if data[off:off + size] != p[2]:
            fail.append(f"{name}: sample {i} differs from the packet at {p[0]} s")
            break
        if sync != p[1]:
            fail.append(f"{name}: sample {i}: sync point {sync}, the packet's key flag {p[1]}")
        if preroll != (p[0] < media_from - 1e-6):
            fail.append(f"{name}: sample {i} at {p[0]} s: preroll {preroll}")
        if abs(start / 1e7 - (p[0] + timeline_shift)) > 0.002:
            fail.append(f"{name}: sample {i} at {p[0]} s stamped {start / 1e7} s")
            break
        off += size
    if rows and rows[0][1] != "1":
        fail.append(f"{name}: the first sample is no sync point")
    print(f"{name}: {len(rows)} samples from {want[0][0]} s checked")


check("smart.pkt", 30.0, 60.0, -30.0)
# Timeline 0-10 s shows 10-20 s, 10-40 s shows 30-60 s; the seek to 25 s
# lands at 45 s of the second clip, and stamps count from the seek.
check("seek.pkt", 45.0, 60.0, -45.0)
for f in fail:
    print("FAIL:", f)
sys.exit(1 if fail else 0)
