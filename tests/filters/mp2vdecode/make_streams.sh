#!/usr/bin/env bash
# Makes the decoder's test streams, ffmpeg's own decoding of each (raw
# yuv420p, one frame per coded picture) and ffprobe's picture types in
# display order, into $1/mp2vdecode; builds the host PSNR tool there too.
# The streams are made side by side; the script fails when any of them does.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$1/mp2vdecode
mkdir -p "$out"
cd "$out"

g++ -O2 -o yuv_psnr "$here/../../support/host/yuv_psnr.cpp"

# Matrices with every weight different from the defaults.
intra=$(seq 0 63 | awk '{printf "%s%d", (NR>1?",":""), 8 + ($1 * 7) % 40}')
inter=$(seq 0 63 | awk '{printf "%s%d", (NR>1?",":""), 12 + ($1 * 5) % 30}')

# ffmpeg's decoding, ffprobe's types and the size of stream NAME.m2v.
reference() {
  local name=$1 size=$2
  ffmpeg -v error -y -i "$name.m2v" -fps_mode passthrough -f rawvideo -pix_fmt yuv420p "$name.ref.yuv"
  ffprobe -v error -show_entries frame=pict_type -of flat "$name.m2v" |
    sed -n 's/.*pict_type="\(.\)"/\1/p' > "$name.types"
  echo "$size" > "$name.size"
}

# Test pictures of a size, as raw frames; interlaced: two moments of a 50 Hz
# source in each frame.
source_of() {
  local size=$1 interlace=$2
  if [ "$interlace" = 1 ]; then
    echo "testsrc2=size=$size:rate=50,tinterlace=mode=interleave_top"
  else
    echo "testsrc2=size=$size:rate=25"
  fi
}

# name, size, interlace, then ffmpeg's encoder options; FRAMES (default 25)
# sets the length, FILTER (default none) is applied to the test pictures.
make() {
  local name=$1 size=$2 interlace=$3
  shift 3
  ffmpeg -v error -y -f lavfi -i "$(source_of "$size" "$interlace")${FILTER:+,$FILTER}" -frames:v "${FRAMES:-25}" \
    "$@" "$name.m2v"
  reference "$name" "$size"
}
# Every weight of a matrix 8: the finest steps the syntax has.
flat=$(seq 64 | awk '{printf "%s8", (NR>1?",":"")}')

# Dual-prime prediction in interlaced frame pictures, which ffmpeg's encoder
# does not make (mpeg2enc; P pictures only, as dual prime requires).
make_dual_prime() {
  ffmpeg -v error -f lavfi -i "$(source_of 720x576 1)" -frames:v 25 -f yuv4mpegpipe -pix_fmt yuv420p - |
    python3 -c 'import sys; d = sys.stdin.buffer.read(); i = d.index(b"\n"); sys.stdout.buffer.write(d[:i].replace(b" Ip ", b" It ") + d[i:])' |
    mpeg2enc -v 0 -f 8 -I 1 -R 0 --dualprime-mpeg2 -q 4 -o mpeg2_dualprime.m2v 2>/dev/null
  reference mpeg2_dualprime 720x576
}

# Field pictures (field, 16 x 8 and dual-prime prediction, a P second field
# that predicts from its first field), written bit by bit.
make_fields() {
  python3 "$here/make_field_stream.py" mpeg2_fields.m2v
  reference mpeg2_fields 352x288
}

pids=()
run() {
  "$@" &
  pids+=($!)
}
run make mpeg1 352x288 0 -c:v mpeg1video -g 12 -bf 2 -q:v 3
run make mpeg1_slices 352x288 0 -c:v mpeg1video -g 12 -bf 2 -q:v 5 -ps 200
run make mpeg2_b 352x288 0 -c:v mpeg2video -g 12 -bf 2 -q:v 3
run make mpeg2_interlaced 720x576 1 -c:v mpeg2video -g 12 -bf 2 -q:v 4 -flags +ildct+ilme -top 1
run make mpeg2_altscan 720x576 1 -c:v mpeg2video -g 12 -bf 2 -q:v 4 -qmax 28 -flags +ildct+ilme -top 1 \
  -alternate_scan 1 -intra_vlc 1 -non_linear_quant 1 -dc 10
run make mpeg2_matrices 352x288 0 -c:v mpeg2video -g 12 -bf 2 -q:v 4 -intra_matrix "$intra" -inter_matrix "$inter"
run make mpeg2_slices 352x288 0 -c:v mpeg2video -g 12 -bf 2 -q:v 4 -ps 200
# A slice for almost every macroblock; the HD one has 8160 slices in each
# picture, more than the engine's queue holds.
run make mpeg2_manyslices 352x288 0 -c:v mpeg2video -g 12 -bf 2 -q:v 6 -ps 1
FRAMES=4 run make mpeg2_hd_slices 1920x1080 0 -c:v mpeg2video -g 12 -bf 1 -q:v 8 -ps 1
run make mpeg2_vbr 352x240 0 -c:v mpeg2video -g 15 -bf 3 -b:v 3M -dc 9 -intra_vlc 1
# A DVD stream as users make them, 50 pictures of 4 GOPs.
FRAMES=50 run make pal_dvd 720x576 0 -target pal-dvd -f mpeg2video
# Coefficients at their limits: the finest quantiser on detailed, noisy
# pictures, intra only at a high rate and with P and B pictures, with the
# default matrices and with a matrix of 8s; and a GOP of 100 pictures,
# over which every difference of the inverse transform adds up.
FILTER=noise=alls=40:allf=t run make mpeg2_intra_limit 352x288 0 -c:v mpeg2video -g 1 -qscale:v 1 -qmin 1 \
  -intra_vlc 1 -dc 10
run make mpeg2_qscale1 352x288 0 -c:v mpeg2video -g 12 -bf 2 -qscale:v 1 -qmin 1
FILTER=noise=alls=20:allf=t run make mpeg2_flat8 352x288 0 -c:v mpeg2video -g 12 -bf 2 -qscale:v 1 -qmin 1 \
  -intra_matrix "$flat" -inter_matrix "$flat"
FRAMES=100 run make mpeg2_longgop 352x288 0 -c:v mpeg2video -g 100 -bf 2 -b:v 2M
run make_dual_prime
run make_fields
failed=0
for pid in "${pids[@]}"; do
  wait "$pid" || failed=1
done
exit $failed
