#!/usr/bin/env bash
# Sub-picture titles for the decoder filter in the graph, into
# $1/mp2vdecode_subpicture: 4 s of ffmpeg-made PAL DVD video, as a program
# stream and as an elementary stream (for the DVD library's multiplexer in
# the Wine-side check); spumux's sub-pictures of two PNG images with start
# and end times and positions, and spuunmux's view of them (times,
# offsets, images); a PGM of known pixel values for the DVD library's
# sub-picture encoder.
set -euo pipefail
out=$1/mp2vdecode_subpicture
mkdir -p "$out"
cd "$out"

ffmpeg -v error -y -f lavfi -i "testsrc2=size=720x576:rate=25" -frames:v 100 -c:v mpeg2video -b:v 6M -g 12 -bf 2 \
  -pix_fmt yuv420p -f mpeg2video video.m2v
ffmpeg -v error -y -i video.m2v -c copy -f dvd video.mpg

python3 - <<'PY'
import struct, zlib

def png(path, w, h, pixel):
    raw = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(w)) for y in range(h))
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))

# A white box with a black frame and black bars on a transparent ground.
def caption(x, y, w=160, h=40):
    if x < 2 or y < 2 or x >= w - 2 or y >= h - 2:
        return (0, 0, 0, 0)
    if x < 5 or y < 5 or x >= w - 5 or y >= h - 5 or (y // 6) % 2 and (x // 10) % 3 == 1:
        return (0, 0, 0, 255)
    return (255, 255, 255, 255)

png("a.png", 160, 40, caption)
png("b.png", 96, 24, lambda x, y: caption(x, y, 96, 24))

# Values 0..255 whose bits 7-6 are the encoder's 2-bit codes: bands that
# change every 8 columns and every 4 rows, broken up by short runs of
# scattered codes, so that the unit is coded in runs of every length and
# spans several packets (continuations without a time of their own).
w, h = 176, 100
def code(x, y):
    if ((x * 7919 + y * 104729) >> 3) % 5 == 0:
        return ((x * 31 + y * 17) >> 1) % 4
    return ((x // 8) + (y // 4)) % 4
with open("known.pgm", "wb") as f:
    f.write(b"P5\n# four bands of codes\n%d %d\n255\n" % (w, h))
    f.write(bytes(code(x, y) * 64 + (x * 7 + y) % 64 for y in range(h) for x in range(w)))
PY

cat > spumux.xml <<'XML'
<subpictures>
  <stream>
    <spu start="00:00:00.40" end="00:00:03.00" image="a.png" xoffset="100" yoffset="440"/>
    <spu start="00:00:03.40" end="00:00:03.80" image="b.png" xoffset="300" yoffset="80"/>
  </stream>
</subpictures>
XML
VIDEO_FORMAT=PAL spumux -s 0 spumux.xml < video.mpg > spumux.mpg 2> spumux.log
rm -rf unmux && mkdir unmux
VIDEO_FORMAT=PAL spuunmux -o unmux/sub spumux.mpg > unmux.log 2>&1
[ -s unmux/sub.xml ] || { echo "spuunmux wrote no description"; exit 1; }
