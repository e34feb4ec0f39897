#!/usr/bin/env bash
# The decoder filter in Wine's graph (mp2vdecode_graph.exe) on ffmpeg-made
# DVD program streams, checked on the Linux side:
# - the frame count equals ffprobe's; the planar outputs match ffmpeg's
#   decoding within the engine's PSNR bound and largest difference of one
#   sample; YV12, I420 and IYUV hold the same pictures;
# - the sample times follow the stream (400,000 per PAL frame, pulled-down
#   film pictures of three fields 1.5 frames, each picture starting where
#   the one before stopped in the PAL stream);
# - YUY2, RGB32, RGB24 and RGB565 equal the scalar models of their rules
#   applied to the YV12 output, and RGB is within 2 of BT.601;
# - automatic deinterlacing leaves film alone and blends interlaced video.
# Usage: compare_graph.sh GRAPH.exe
set -uo pipefail
graph=$1
dir=$MVX_FIXTURE_DIR/mp2vdecode_graph
failed=0
fail() {
  echo "$*"
  failed=1
}
run() {  # stream, output name, options...
  local name=$1 out=$2
  shift 2
  "$MVX_EMULATOR" "$graph" "$dir/$name.mpg" "$dir/$out" "$@" > "$dir/$out.log" 2>&1 ||
    fail "$name: mp2vdecode_graph $* failed: $(tail -1 "$dir/$out.log")"
}
size_of() { case $1 in pal | ended) echo "720 576" ;; *) echo "720 480" ;; esac; }

# Largest difference of one sample from ffmpeg's decoding, as the engine
# harness's bounds for GOPs of 12 and 15 pictures (compare_ffmpeg.sh).
declare -A largest=([pal]=4 [ntsc]=4 [film]=4 [ended]=4)
for name in pal ntsc film ended; do
  read -r w h <<< "$(size_of "$name")"
  run "$name" "$name.i420" --subtype I420 --times "$dir/$name.times"
  run "$name" "$name.iyuv" --subtype IYUV
  run "$name" "$name.yv12" --subtype YV12
  frames=$(( $(stat -c %s "$dir/$name.i420") / (w * h * 3 / 2) ))
  [ "$frames" = "$(cat "$dir/$name.count")" ] || fail "$name: $frames frames, ffprobe counts $(cat "$dir/$name.count")"
  printf '%s: ' "$name"
  "$dir/yuv_psnr" "$w" "$h" "$dir/$name.i420" "$dir/$name.ref.yuv" 58 "${largest[$name]}" || failed=1
  cmp -s "$dir/$name.i420" "$dir/$name.iyuv" || fail "$name: IYUV differs from I420"
  python3 - "$dir/$name.yv12" "$dir/$name.i420" "$w" "$h" <<'PY' || fail "$name: YV12 is not I420 with its chroma planes swapped"
import sys
a, b = open(sys.argv[1], "rb").read(), open(sys.argv[2], "rb").read()
w, h = int(sys.argv[3]), int(sys.argv[4])
y, c = w * h, w * h // 4
f = y + 2 * c
ok = len(a) == len(b) and all(
    a[i:i + y] == b[i:i + y] and a[i + y:i + y + c] == b[i + y + c:i + f] and a[i + y + c:i + f] == b[i + y:i + y + c]
    for i in range(0, len(a), f))
sys.exit(0 if ok else 1)
PY
done

# Times: contiguous, one frame each at 25 fps; film: two or three fields
# each (its remultiplexed stamps themselves are not contiguous).
python3 - "$dir/pal.times" "$dir/film.times" <<'PY' || failed=1
import sys
def load(p):
    return [tuple(map(int, l.split())) for l in open(p)]
ok = True
for path, allowed, contiguous in ((sys.argv[1], {400000}, True), (sys.argv[2], {333666, 500499}, False)):
    t = load(path)
    durations = {b - a for a, b in t}
    gaps = [i for i in range(1, len(t)) if contiguous and t[i][0] != t[i - 1][1]]
    if not durations <= allowed or (len(allowed) > 1 and durations != allowed) or gaps:
        print("%s: durations %s, gaps after samples %s" % (path, sorted(durations), gaps[:5]))
        ok = False
print("times follow the stream" if ok else "times are wrong")
sys.exit(0 if ok else 1)
PY

for layout in YUY2 RGB32 RGB24 RGB565; do
  run pal "pal.$layout" --subtype "$layout"
  "$dir/layout_check" 720 576 "$(echo "$layout" | tr A-Z a-z)" "$dir/pal.yv12" "$dir/pal.$layout" || failed=1
done

# A region of interest: 704 x 448 pictures, ffmpeg's crop, in YV12 and in
# RGB32. Motion vectors reach up to 24 rows past the region's edges into
# rows the engine did not decode: only the rows inside that margin match.
run pal pal.roi.i420 --subtype I420 --roi 16,32,720,480,8
run pal pal.roi.yv12 --subtype YV12 --roi 16,32,720,480,8
run pal pal.roi.RGB32 --subtype RGB32 --roi 16,32,720,480,8
python3 - "$dir/pal.roi.i420" "$dir/pal.crop.yuv" <<'PY' || failed=1
import math, sys
w, h, margin = 704, 448, 24
a, b = open(sys.argv[1], "rb").read(), open(sys.argv[2], "rb").read()
f = w * h * 3 // 2
if len(a) != len(b) or not a:
    print("region: %d bytes, ffmpeg's crop %d" % (len(a), len(b)))
    sys.exit(1)
lowest = 99.0
for i in range(0, len(a), f):
    x, y = a[i + margin * w:i + (h - margin) * w], b[i + margin * w:i + (h - margin) * w]
    mse = sum((p - q) ** 2 for p, q in zip(x, y)) / len(x)
    lowest = min(lowest, 99.0 if mse == 0 else 10 * math.log10(255 * 255 / mse))
print("region: %d frames, lowest Y PSNR inside the margin %.2f dB, bound 50" % (len(a) // f, lowest))
sys.exit(0 if lowest >= 50 else 1)
PY
"$dir/layout_check" 704 448 rgb32 "$dir/pal.roi.yv12" "$dir/pal.roi.RGB32" || failed=1

run film film.auto --subtype YV12 --deinterlace 0
cmp -s "$dir/film.auto" "$dir/film.yv12" || fail "film: automatic deinterlacing changed pulled-down film"
run pal pal.auto --subtype YV12 --deinterlace 0
cmp -s "$dir/pal.auto" "$dir/pal.yv12" && fail "pal: automatic deinterlacing left interlaced video as it was"
exit $failed
