#!/usr/bin/env python3
"""Every geometry mode and interpolation of the registered resizer in Wine's
graph against ffmpeg's scale of the same crop.

check_frames.py EMULATOR FRAMES_EXE WORK_DIR

ffmpeg makes one 720 x 576 picture as I420, YV12, YUY2 and RGB24; the Wine
program runs each through kit source -> sizefast -> kit sink for two output
sizes, four modes and four interpolations, and the I420 one again as a
top-down frame. Widths whose RGB24 rows are padded (426 and 854, 16:9
pictures) are stretched to and from 720 x 576 and to each other, and copied
unscaled. For each output the picture's
place is found from the bars (luma 0, chroma 127) and must be where the
resizer's geometry puts it; the picture region must equal ffmpeg's crop
byte for byte where nothing is scaled, and otherwise be within a recorded
PSNR of ffmpeg's scale of the same crop on every plane.
"""
import os
import re
import subprocess
import sys

IW, IH = 720, 576
FORMATS = ("I420", "YV12", "YUY2", "RGB24")
# The sizes of the stretches: (input size, output size); the 16:9 inputs
# are also copied unscaled (mode 1 at their own size).
STRETCHES = (((720, 576), (426, 240)), ((720, 576), (854, 480)), ((426, 240), (854, 480)),
             ((854, 480), (426, 240)), ((426, 240), (720, 576)))
WIDE = ((426, 240), (854, 480))
INTERPOLATIONS = {1: "neighbor", 2: "bilinear", 4: "bicubic", 8: "area"}

# (output size, mode) -> picture rectangle in the output (x, y, w, h), the
# source crop it shows (x, y, w, h), scaled or not.
GEOMETRY = {
    ((352, 288), 0): ((0, 0, 352, 288), (0, 0, 720, 576), True),
    ((352, 288), 1): ((0, 0, 352, 288), (184, 144, 352, 288), False),
    ((352, 288), 2): ((0, 3, 352, 282), (0, 0, 720, 576), True),
    ((352, 288), 3): ((0, 0, 352, 288), (8, 0, 704, 576), True),
    ((720, 480), 0): ((0, 0, 720, 480), (0, 0, 720, 576), True),
    ((720, 480), 1): ((0, 0, 720, 480), (0, 48, 720, 480), False),
    ((720, 480), 2): ((60, 0, 600, 480), (0, 0, 720, 576), True),
    ((720, 480), 3): ((0, 0, 720, 480), (0, 48, 720, 480), False),
}

# Lowest PSNR (dB) on any plane of a scaled picture, per interpolation; the
# same bound holds an unscaled YUY2 picture's chroma, which still halves
# vertically. Measured worst planes: nearest 25.5 (ours takes the source
# pixel at x / s, ffmpeg's the one nearest the destination pixel's centre,
# so at a factor near 1/2 every other column comes from its neighbour),
# linear 31.0, cubic 30.4, supersampling 41.2.
BOUNDS = {1: 24.0, 2: 30.0, 4: 29.0, 8: 40.0}
# Supersampling only means something when a picture shrinks; enlarged, ours
# interpolates between the source pixels where ffmpeg's area scaler still
# weighs overlapping areas: worst plane measured 34.4 dB (RGB24 red,
# 426 x 240 to 854 x 480).
ENLARGED_AREA_BOUND = 33.0


def ffmpeg(*args):
    subprocess.run(("ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y") + args, check=True)


def make_inputs(work, iw=IW, ih=IH):
    paths = {f: os.path.join(work, "in_%s_%dx%d.raw" % (f.lower(), iw, ih)) for f in FORMATS}
    # A softened test pattern: its edges stay sharp enough to show a pixel's
    # shift, without making the scalers' phase conventions the whole score.
    src = "testsrc2=size=%dx%d:rate=25,gblur=sigma=1" % (iw, ih)
    for fmt, pix in (("I420", "yuv420p"), ("YUY2", "yuyv422"), ("RGB24", "bgr24")):
        ffmpeg("-f", "lavfi", "-i", src, "-frames:v", "1", "-pix_fmt", pix, "-f", "rawvideo", paths[fmt])
    with open(paths["I420"], "rb") as f:
        i420 = f.read()
    y, c = iw * ih, iw * ih // 4
    with open(paths["YV12"], "wb") as f:
        f.write(i420[:y] + i420[y + c:] + i420[y:y + c])
    # The same bytes, typed with a negative (top-down) height.
    paths["I420TD"] = paths["I420"]
    return paths


def win(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def span(lines, blank):
    """First and one past the last index whose line is not all blank."""
    filled = [i for i, line in enumerate(lines) if line.count(blank) != len(line)]
    return (filled[0], filled[-1] + 1) if filled else (0, 0)


def found_rect(plane, w, h, blank):
    rows = [plane[r * w:(r + 1) * w] for r in range(h)]
    cols = [plane[c::w] for c in range(w)]
    y0, y1 = span(rows, blank)
    x0, x1 = span(cols, blank)
    return (x0, y0, x1 - x0, y1 - y0)


def psnr(ours, size, crop, ref, pix):
    x, y, w, h = crop
    out = subprocess.run(
        ("ffmpeg", "-nostdin", "-hide_banner", "-nostats",
         "-f", "rawvideo", "-pix_fmt", pix, "-s", "%dx%d" % size, "-i", ours,
         "-f", "rawvideo", "-pix_fmt", pix, "-s", "%dx%d" % (w, h), "-i", ref,
         "-lavfi", "[0]crop=%d:%d:%d:%d:exact=1[a];[a][1]psnr" % (w, h, x, y), "-f", "null", "-"),
        capture_output=True, text=True, check=True).stderr
    m = re.search(r"PSNR (\w):(\S+) (\w):(\S+) (\w):(\S+)", out)
    if not m:
        raise RuntimeError("no PSNR in ffmpeg's output: " + out[-300:])
    return {m.group(i): float(m.group(i + 1)) for i in (1, 3, 5)}


def main():
    emulator, exe, work = sys.argv[1:4]
    os.makedirs(work, exist_ok=True)
    inputs = {(IW, IH): make_inputs(work)}
    for size in WIDE:
        inputs[size] = make_inputs(work, *size)
    cases = []

    def add(fmt, isize, size, mode, geometry):
        for code in INTERPOLATIONS:
            out = os.path.join(work, "out_%s_%dx%d_%dx%d_m%d_i%d.raw" % (fmt.lower(), isize[0], isize[1], size[0],
                                                                        size[1], mode, code))
            if os.path.exists(out):
                os.remove(out)
            cases.append((fmt, isize, size, mode, code, out, geometry))

    for fmt in FORMATS + ("I420TD",):
        for (size, mode), geometry in sorted(GEOMETRY.items()):
            add(fmt, (IW, IH), size, mode, geometry)
    for fmt in FORMATS:
        for isize, size in STRETCHES:
            add(fmt, isize, size, 0, ((0, 0) + size, (0, 0) + isize, True))
        for isize in WIDE:
            add(fmt, isize, isize, 1, ((0, 0) + isize, (0, 0) + isize, False))
    listing = os.path.join(work, "cases.txt")
    with open(listing, "w") as f:
        for fmt, isize, size, mode, code, out, _ in cases:
            f.write("%s %d %d %d %d %d %d %s %s\n" % (fmt, isize[0], isize[1], size[0], size[1], mode, code,
                                                     win(inputs[isize][fmt]), win(out)))
    run = subprocess.run((emulator, exe, win(listing)), capture_output=True, text=True)
    sys.stderr.write(run.stderr)
    if run.returncode != 0:
        print("the resizer graph failed on some cases")
        return 1

    failures = 0
    worst = {}
    for fmt, isize, size, mode, code, out, (picture, crop, scaled) in cases:
        name = "%s %dx%d -> %dx%d mode %d interpolation %d" % (fmt, isize[0], isize[1], size[0], size[1], mode, code)
        with open(out, "rb") as f:
            data = f.read()
        ow, oh = size
        rgb = fmt == "RGB24"
        if not rgb:
            # Where the bars say the picture is, on luma and on both chroma
            # planes (chroma rows and columns are half the luma ones).
            x, y, w, h = picture
            luma = found_rect(data[:ow * oh], ow, oh, 0)
            want_c = (x // 2, y // 2, w // 2, (h + 1) // 2)
            cw, ch = ow // 2, oh // 2
            planes = [data[ow * oh + i * cw * ch: ow * oh + (i + 1) * cw * ch] for i in (0, 1)]
            chroma = [found_rect(p, cw, ch, 127) for p in planes]
            if luma != picture or any(c != want_c for c in chroma):
                print("%s: picture at %s, chroma %s; expected %s, chroma %s" % (name, luma, chroma, picture, want_c))
                failures += 1
                continue
        pix = "bgr24" if rgb else "yuv420p"
        ref = out + ".ffmpeg"
        cx, cy, cw_, ch_ = crop
        vf = "crop=%d:%d:%d:%d:exact=1" % (cw_, ch_, cx, cy)
        if scaled:
            vf += ",scale=%d:%d:flags=%s" % (picture[2], picture[3], INTERPOLATIONS[code])
        in_pix = {"I420": "yuv420p", "I420TD": "yuv420p", "YV12": "yuv420p", "YUY2": "yuyv422", "RGB24": "bgr24"}[fmt]
        src = inputs[isize]["I420"] if fmt == "YV12" else inputs[isize][fmt]
        ffmpeg("-f", "rawvideo", "-pix_fmt", in_pix, "-s", "%dx%d" % isize, "-i", src,
               "-vf", vf, "-pix_fmt", pix, "-f", "rawvideo", ref)
        scores = psnr(out, size, picture, ref, pix)
        bound = BOUNDS[code]
        if code == 8 and (picture[2] > crop[2] or picture[3] > crop[3]):
            bound = ENLARGED_AREA_BOUND
        exact = not scaled and fmt != "YUY2"
        if exact:
            bad = [p for p, v in scores.items() if v != float("inf")]
        elif not scaled:
            bad = [p for p, v in scores.items() if (p == "y" and v != float("inf")) or v < bound]
        else:
            bad = [p for p, v in scores.items() if v < bound]
        key = (fmt, code, bound)
        finite = [v for v in scores.values() if v != float("inf")]
        if finite:
            worst[key] = min(worst.get(key, 999.0), min(finite))
        if bad:
            print("%s: %s against ffmpeg's %s" % (name, ", ".join("%s %.2f dB" % (p, scores[p]) for p in scores),
                                                   "crop" if not scaled else INTERPOLATIONS[code]))
            failures += 1
        else:
            # Only the pictures that differ stay for a look.
            os.remove(out)
            os.remove(ref)
    for (fmt, code, bound), v in sorted(worst.items()):
        print("%s %s: worst plane %.2f dB (bound %.1f)" % (fmt, INTERPOLATIONS[code], v, bound))
    print("%d of %d cases differ" % (failures, len(cases)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
