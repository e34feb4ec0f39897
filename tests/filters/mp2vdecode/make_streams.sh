#!/usr/bin/env bash
# Makes the decoder's test streams with ffmpeg, ffmpeg's own decoding of each
# (raw yuv420p, one frame per coded picture) and ffprobe's picture types in
# display order, into $1/mp2vdecode; builds the host PSNR tool there too.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$1/mp2vdecode
mkdir -p "$out"
cd "$out"

g++ -O2 -o yuv_psnr "$here/yuv_psnr.cpp"

# Matrices with every weight different from the defaults.
intra=$(seq 0 63 | awk '{printf "%s%d", (NR>1?",":""), 8 + ($1 * 7) % 40}')
inter=$(seq 0 63 | awk '{printf "%s%d", (NR>1?",":""), 12 + ($1 * 5) % 30}')

# name, source size, interlace, then encoder options; FRAMES (default 25)
# sets the length.
make() {
  local name=$1 size=$2 interlace=$3
  shift 3
  local source="testsrc2=size=$size:rate=25"
  # Interlaced content: two moments of a 50 Hz source in each frame.
  [ "$interlace" = 1 ] && source="testsrc2=size=$size:rate=50,tinterlace=mode=interleave_top"
  ffmpeg -v error -y -f lavfi -i "$source" -frames:v "${FRAMES:-25}" "$@" "$name.m2v"
  ffmpeg -v error -y -i "$name.m2v" -fps_mode passthrough -f rawvideo -pix_fmt yuv420p "$name.ref.yuv"
  ffprobe -v error -show_entries frame=pict_type -of flat "$name.m2v" |
    sed -n 's/.*pict_type="\(.\)"/\1/p' > "$name.types"
  echo "$size" > "$name.size"
}

make mpeg1 352x288 0 -c:v mpeg1video -g 12 -bf 2 -q:v 3
make mpeg1_slices 352x288 0 -c:v mpeg1video -g 12 -bf 2 -q:v 5 -ps 200
make mpeg2_b 352x288 0 -c:v mpeg2video -g 12 -bf 2 -q:v 3
make mpeg2_interlaced 720x576 1 -c:v mpeg2video -g 12 -bf 2 -q:v 4 -flags +ildct+ilme -top 1
make mpeg2_altscan 720x576 1 -c:v mpeg2video -g 12 -bf 2 -q:v 4 -qmax 28 -flags +ildct+ilme -top 1 \
  -alternate_scan 1 -intra_vlc 1 -non_linear_quant 1 -dc 10
make mpeg2_matrices 352x288 0 -c:v mpeg2video -g 12 -bf 2 -q:v 4 -intra_matrix "$intra" -inter_matrix "$inter"
make mpeg2_slices 352x288 0 -c:v mpeg2video -g 12 -bf 2 -q:v 4 -ps 200
# A slice for almost every macroblock: more slices than the engine's queue
# holds when the whole file is one input window.
make mpeg2_manyslices 352x288 0 -c:v mpeg2video -g 12 -bf 2 -q:v 6 -ps 1
# 8160 slices in each picture: more than the queue holds.
FRAMES=4 make mpeg2_hd_slices 1920x1080 0 -c:v mpeg2video -g 12 -bf 1 -q:v 8 -ps 1
make mpeg2_vbr 352x240 0 -c:v mpeg2video -g 15 -bf 3 -b:v 3M -dc 9 -intra_vlc 1

# Dual-prime prediction in interlaced frame pictures (mpeg2enc; P pictures
# only, as dual prime requires).
ffmpeg -v error -y -f lavfi -i "testsrc2=size=720x576:rate=50,tinterlace=mode=interleave_top" \
  -frames:v 25 -f yuv4mpegpipe -pix_fmt yuv420p - |
  python3 -c 'import sys; d = sys.stdin.buffer.read(); i = d.index(b"\n"); sys.stdout.buffer.write(d[:i].replace(b" Ip ", b" It ") + d[i:])' |
  mpeg2enc -v 0 -f 8 -I 1 -R 0 --dualprime-mpeg2 -q 4 -o mpeg2_dualprime.m2v 2>/dev/null
ffmpeg -v error -y -i mpeg2_dualprime.m2v -fps_mode passthrough -f rawvideo -pix_fmt yuv420p mpeg2_dualprime.ref.yuv
ffprobe -v error -show_entries frame=pict_type -of flat mpeg2_dualprime.m2v |
  sed -n 's/.*pict_type="\(.\)"/\1/p' > mpeg2_dualprime.types
echo 720x576 > mpeg2_dualprime.size

# Field pictures (field, 16 x 8 and dual-prime prediction, a P second field
# that predicts from its first field), written bit by bit.
python3 "$here/make_field_stream.py" mpeg2_fields.m2v
ffmpeg -v error -y -i mpeg2_fields.m2v -fps_mode passthrough -f rawvideo -pix_fmt yuv420p mpeg2_fields.ref.yuv
ffprobe -v error -show_entries frame=pict_type -of flat mpeg2_fields.m2v |
  sed -n 's/.*pict_type="\(.\)"/\1/p' > mpeg2_fields.types
echo 352x288 > mpeg2_fields.size
