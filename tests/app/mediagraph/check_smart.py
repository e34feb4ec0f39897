#!/usr/bin/env python3
"""check_smart.py DIR: the smart engine's samples of gop.avi 30-60 s
(smart.pkt, smart.pkt.txt) are the file's own packets byte for byte, from
the key frame at or before 30 s to the last one before 60 s, the first a
sync point and those before 30 s marked preroll."""
import json, os, subprocess, sys

d = sys.argv[1]
info = json.loads(subprocess.run(
    ["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_packets", "-show_data", "-of", "json",
     os.path.join(d, "gop.avi")], check=True, capture_output=True).stdout)
packets = []
for p in info["packets"]:
    hexdump = "".join(line[10:49].replace(" ", "") for line in p.get("data", "").strip().splitlines())
    packets.append((float(p["pts_time"]), "K" in p["flags"], bytes.fromhex(hexdump)))
first = max(i for i, p in enumerate(packets) if p[1] and p[0] <= 30.0 + 1e-6)
want = [p for p in packets[first:] if p[0] < 60.0 - 1e-6]
rows = [line.split() for line in open(os.path.join(d, "smart.pkt.txt"))]
data = open(os.path.join(d, "smart.pkt"), "rb").read()
fail = []
if len(rows) != len(want):
    fail.append(f"{len(rows)} samples, ffprobe has {len(want)} packets from the key frame at {want[0][0]} s")
off = 0
for i, (row, p) in enumerate(zip(rows, want)):
    size, sync, preroll = int(row[0]), row[1] == "1", row[2] == "1"
    if data[off:off + size] != p[2]:
        fail.append(f"sample {i} differs from the packet at {p[0]} s")
        break
    if sync != p[1]:
        fail.append(f"sample {i}: sync point {sync}, the packet's key flag {p[1]}")
    if preroll != (p[0] < 30.0 - 1e-6):
        fail.append(f"sample {i} at {p[0]} s: preroll {preroll}")
    off += size
if rows and rows[0][1] != "1":
    fail.append("the first sample is no sync point")
print(f"{len(rows)} samples from {want[0][0]} s checked")
for f in fail:
    print("FAIL:", f)
sys.exit(1 if fail else 0)
