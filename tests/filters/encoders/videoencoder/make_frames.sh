#!/usr/bin/env bash
# Source frames for the encoder graph runs, made by ffmpeg: 30 frames of
# testsrc2 in planar 4:2:0 at 352x288 and at 350x288 (whose RGB24 rows need
# padding), and the same pictures converted to each packed input layout,
# rows top down and unpadded (the Wine side lays them out as DIBs).
set -euo pipefail
out=$1/videoencoder
mkdir -p "$out/out"
cd "$out"
[ -s done ] && exit 0
ff() { ffmpeg -nostdin -v error -y "$@"; }
for size in 352x288 350x288; do
  ff -f lavfi -i "testsrc2=size=$size:rate=25" -frames:v 30 -pix_fmt yuv420p -f rawvideo "src$size.yuv"
done
raw() { ff -f rawvideo -pix_fmt yuv420p -s "$1" -i "src$1.yuv" -pix_fmt "$2" -f rawvideo "$3"; }
raw 352x288 bgr24 f352.bgr24
raw 350x288 bgr24 f350.bgr24
raw 352x288 bgr0 f352.bgr0
raw 352x288 rgb565le f352.rgb565
raw 352x288 yuyv422 f352.yuy2
touch done
