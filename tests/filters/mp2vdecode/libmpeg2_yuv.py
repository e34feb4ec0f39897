#!/usr/bin/env python3
"""libmpeg2's decoding of an MPEG-1/2 elementary stream as raw yuv420p,
one frame per picture in display order, for comparisons beside ffmpeg's.

libmpeg2_yuv.py STREAM OUT.yuv [WIDTHxHEIGHT]

With a size, each picture is cut to it (mpeg2dec writes the coded size, a
1080-line picture as 1088 lines).

mpeg2dec -o pgmpipe writes each picture as a PGM of the luma rows followed
by the chroma rows, each holding a U row and then a V row side by side. It
shows the last reference picture only after a sequence end code and
another start code, which ffmpeg's streams do not end with: a copy of the
stream with them is decoded.
"""
import os
import subprocess
import sys
import tempfile


def main():
    stream, out = sys.argv[1:3]
    size = tuple(map(int, sys.argv[3].split("x"))) if len(sys.argv) > 3 else None
    with tempfile.NamedTemporaryFile(suffix=".m2v", delete=False) as ended:
        with open(stream, "rb") as f:
            ended.write(f.read())
        ended.write(b"\x00\x00\x01\xb7" * 2 + bytes(8192))
    try:
        data = subprocess.run(("mpeg2dec", "-o", "pgmpipe", ended.name), capture_output=True, check=True).stdout
    finally:
        os.unlink(ended.name)
    frames = 0
    with open(out, "wb") as f:
        at = 0
        while at < len(data):
            # "P5\n<w> <h>\n255\n"
            fields = []
            while len(fields) < 4:
                while data[at:at + 1].isspace():
                    at += 1
                end = at
                while end < len(data) and not data[end:end + 1].isspace():
                    end += 1
                fields.append(data[at:end])
                at = end
            at += 1
            w, h = int(fields[1]), int(fields[2])
            picture = data[at:at + w * h]
            at += w * h
            rows = h * 2 // 3
            half = w // 2
            ow, oh = size if size else (w, rows)
            luma = b"".join(picture[r * w:r * w + ow] for r in range(oh))
            chroma = picture[w * rows:]
            u = b"".join(chroma[r * w:r * w + ow // 2] for r in range(oh // 2))
            v = b"".join(chroma[r * w + half:r * w + half + ow // 2] for r in range(oh // 2))
            f.write(luma + u + v)
            frames += 1
    print("%s: %d pictures" % (out, frames))


if __name__ == "__main__":
    main()
