#!/usr/bin/env bash
# make_frames.sh FIXTURE_DIR: one 50 x 30 test picture in each input format
# of the colour space converter (ffmpeg's raw layouts, top-down) and, for
# each, ffmpeg's BT.601 conversion of it to bgr24.
set -euo pipefail
out=$1/colourspace
mkdir -p "$out"
ff() { ffmpeg -v error -y "$@"; }
ff -f lavfi -i testsrc=size=50x30:rate=1 -frames:v 1 -pix_fmt bgr24 -f rawvideo "$out/src.bgr24"
for fmt in rgb555le rgb565le bgr24 bgr0 yuyv422 uyvy422 yuv420p; do
    ff -f rawvideo -pix_fmt bgr24 -s 50x30 -i "$out/src.bgr24" -f rawvideo -pix_fmt $fmt "$out/in.$fmt"
    ff -f rawvideo -pix_fmt $fmt -s 50x30 -i "$out/in.$fmt" -sws_flags bicubic \
        -f rawvideo -pix_fmt bgr24 "$out/ref.$fmt.bgr24"
done
